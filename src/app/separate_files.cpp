#include "app/separate_files.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/script.h"

namespace {

namespace fs = std::filesystem;

struct Named {
    std::string option;
    fs::path path;
    bool anyLetterCase = false;  // the table, where an old SCORES.DAT counts too
    fs::path directory;          // where it is, resolved once
};

// The directory as the system resolves it, or as written when it does not
// exist (the output's own check then says so).
fs::path directoryOf(const fs::path& path) {
    const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(directory, ec);
    return ec ? directory : resolved;
}

Named named(std::string option, fs::path path, bool anyLetterCase = false) {
    fs::path directory = directoryOf(path);
    return {std::move(option), std::move(path), anyLetterCase, std::move(directory)};
}

// An output is written beside its name and renamed over it, so what it
// replaces is that name in that directory (a link there is replaced, not
// followed); the same goes for what it could spoil.
bool sameFile(const Named& a, const Named& b) {
    const std::string x = a.path.filename().string(), y = b.path.filename().string();
    return a.directory == b.directory &&
           (a.anyLetterCase || b.anyLetterCase ? host::sameNameAnyCase(x, y) : x == y);
}

}  // namespace

void checkSeparateFiles(const Options& options, const pc::ScoreFilePlace& table) {
    std::vector<Named> outputs;
    if (!options.record.empty()) outputs.push_back(named("--record", options.record));
    if (!options.audioOut.empty()) outputs.push_back(named("--audio-out", options.audioOut));
    if (!options.dumpState.empty()) outputs.push_back(named("--dump-state", options.dumpState));
    for (const host::Snapshot& s : options.snapshots)
        outputs.push_back(named("--snapshot", s.path));

    std::vector<Named> read;
    if (!options.script.empty()) read.push_back(named("--script", options.script));
    read.push_back(named("the high score table", table.path, table.anyLetterCase));
    // The table is written through a link, into the file it names.
    std::error_code ec;
    if (fs::is_symlink(table.path, ec)) {
        const fs::path target = fs::weakly_canonical(table.path, ec);
        if (!ec) read.push_back(named("the high score table", target));
    }

    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            if (!sameFile(outputs[i], outputs[j])) continue;
            const std::string both = outputs[i].option == outputs[j].option
                                         ? "two " + outputs[i].option + " options"
                                         : outputs[i].option + " and " + outputs[j].option;
            throw OptionError(both + " name the same file, " + outputs[j].path.string() +
                              ": every output needs a file of its own");
        }
        for (const Named& other : read) {
            if (!sameFile(outputs[i], other)) continue;
            const std::string what =
                other.option == "--script" ? "the --script file" : other.option;
            throw OptionError(outputs[i].option + " " + outputs[i].path.string() + " names " +
                              what + ": it would be overwritten");
        }
    }
}
