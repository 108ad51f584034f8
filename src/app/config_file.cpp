#include "app/config_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/file_path.h"
#include "host/script.h"

namespace {

namespace fs = std::filesystem;

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The option parser's messages name the option as the command line writes
// it; in the file it is written without the dashes.
std::string asInTheFile(std::string message, std::string_view name) {
    std::string dashed = "--";
    dashed += name;
    for (auto at = message.find(dashed); at != std::string::npos; at = message.find(dashed, at))
        message.erase(at, 2);
    return message;
}

// No config file a player writes comes near this; a larger one is not a
// config file (a link to /dev/zero, a log written in the wrong place), and
// is refused before it is read, as a script or the table would be.
constexpr std::uintmax_t kConfigFileLimit = 1 << 20;

// The whole file, or a ConfigError saying why it cannot be read. Only a
// regular file is opened: a pipe would hold the start until someone wrote
// to it, a device might never end.
std::string readConfigFile(const std::string& path) {
    const auto failed = [&](const std::string& why) {
        return ConfigError("cannot read the config file " + path + ": " + why);
    };
    std::error_code ec;
    const fs::file_status status = fs::status(host::filePath(path), ec);
    if (ec) throw failed(ec.message());
    if (fs::is_directory(status)) throw failed("it is a directory");
    if (!fs::is_regular_file(status)) throw failed("it is not a regular file");
    const std::string tooLarge =
        "it is larger than " + std::to_string(kConfigFileLimit >> 20) + " MiB: not a config file";
    if (const std::uintmax_t size = fs::file_size(host::filePath(path), ec);
        !ec && size > kConfigFileLimit)
        throw failed(tooLarge);
    std::ifstream in(host::filePath(path), std::ios::binary);
    if (!in) throw failed(std::strerror(errno));
    // One byte more than the limit tells a file that grew meanwhile.
    std::string text(kConfigFileLimit + 1, '\0');
    errno = 0;
    try {
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
    } catch (const std::exception&) {
        // The stream's own message names no file ("basic_filebuf::underflow
        // error reading the file"); the system's reason is what counts.
        throw failed(std::strerror(errno != 0 ? errno : EIO));
    }
    if (in.bad()) throw failed(std::strerror(errno != 0 ? errno : EIO));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kConfigFileLimit) throw failed(tooLarge);
    return text;
}

}  // namespace

std::string defaultConfigPath(const char* xdgConfigHome, const char* home) {
    const std::string_view kFile = "/marlovex/marlovex.conf";
    if (xdgConfigHome && xdgConfigHome[0] == '/') return xdgConfigHome + std::string(kFile);
    if (home && home[0] == '/') return home + ("/.config" + std::string(kFile));
    return {};
}

void applyConfigText(Options& options, std::string_view text, const std::string& file) {
    int number = 0;
    while (!text.empty()) {
        ++number;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = trimmed(line);
        if (line.empty() || line.front() == '#') continue;

        const std::string where = file + " line " + std::to_string(number) + ": ";
        const auto equals = line.find('=');
        const std::string_view name = trimmed(line.substr(0, equals));
        const std::string_view value = equals == std::string_view::npos
                                           ? std::string_view{}
                                           : trimmed(line.substr(equals + 1));
        if (const auto letter = name.find_first_not_of('-');
            name.starts_with('-') && letter != std::string_view::npos)
            throw ConfigError(where + "write the option's name without its dashes: '" +
                              host::excerpt(name.substr(letter)) + "', not '" +
                              host::excerpt(name) + "'");
        if (name.empty() || name.front() == '-' ||
            name.find_first_of(" \t") != std::string_view::npos)
            throw ConfigError(where + "expected 'name = value' or a name alone, found '" +
                              host::excerpt(line) + "'");
        if (equals != std::string_view::npos && value.empty())
            throw ConfigError(where + host::excerpt(name) + " needs a value after '='");
        if (!allowedInConfigFile(name))
            throw ConfigError(where + host::excerpt(name) +
                              " is for the command line only, not for a config file");

        // Built in steps: GCC 12 at -O3 warns falsely (-Wrestrict) inside a
        // literal joined to a string.
        std::string argument = "--";
        argument += name;
        if (equals != std::string_view::npos) {
            argument += '=';
            argument += value;
        }
        try {
            applyOptions(options, {argument});
        } catch (const OptionError& e) {
            throw ConfigError(where + asInTheFile(e.what(), name));
        }
    }
}

Options loadOptions(const std::vector<std::string>& arguments, const std::string& usualPath) {
    Options commandLine = parseOptions(arguments);
    if (commandLine.help || commandLine.version) return commandLine;
    if (commandLine.noConfig && !commandLine.config.empty())
        throw OptionError("--config and --no-config do not go together");
    if (commandLine.noConfig) return commandLine;

    std::string path = commandLine.config;
    if (path.empty()) {
        path = usualPath;
        std::error_code ec;
        // No config file is no error: the player has not written one.
        if (path.empty() ||
            (!fs::exists(host::filePath(path), ec) && !fs::is_symlink(host::filePath(path), ec)))
            return commandLine;
    }
    Options options;
    applyConfigText(options, readConfigFile(path), path);
    applyOptions(options, arguments);
    // The two places for the high score table: the command line's choice
    // replaces the file's.
    if (commandLine.xdgScores) options.scores.clear();
    if (!commandLine.scores.empty()) options.xdgScores = false;
    if (options.xdgScores && !options.scores.empty())
        throw ConfigError(path +
                          ": scores and xdg-scores name two places for the high score table");
    // The PC's speed, likewise: by name or by number, the command line's.
    if (commandLine.speedGiven) options.difficulty.clear();
    if (!commandLine.difficulty.empty()) options.speedGiven = false;
    if (options.speedGiven && !options.difficulty.empty())
        throw ConfigError(path + ": speed and difficulty both choose the PC's speed");
    return options;
}
