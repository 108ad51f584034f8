// The program's arguments, environment and the user's folders on Windows.
#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "app/options.h"
#include "app/places.h"
#include "host/windows_text.h"

namespace {

// A folder named by the environment counts only when it is absolute (a
// drive and a separator, or a network share).
std::string absolute(const char* value) {
    if (value == nullptr) return {};
    const std::string path = value;
    const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    const bool share = path.size() >= 3 && (path[0] == '\\' || path[0] == '/') &&
                       (path[1] == '\\' || path[1] == '/');
    if (!drive && !share) return {};
    std::string out = path;
    while (out.size() > 3 && (out.back() == '\\' || out.back() == '/')) out.pop_back();
    return out;
}

}  // namespace

// main's argv is in the ANSI code page, which cannot hold every name: the
// command line is taken again as the system keeps it, in UTF-16.
std::vector<std::string> programArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(host::utf8Text(wide[i]));
    LocalFree(wide);
    return arguments;
}

const char* environmentVariable(const char* name) {
    // Each variable is read once and kept, so that its text stays valid.
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<std::string>> seen;
    const std::lock_guard<std::mutex> hold(lock);
    auto at = seen.find(name);
    if (at == seen.end()) {
        std::unique_ptr<std::string> value;
        if (const std::optional<std::wstring> text = host::environmentText(host::wideText(name)))
            value = std::make_unique<std::string>(host::utf8Text(*text));
        at = seen.emplace(name, std::move(value)).first;
    }
    return at->second ? at->second->c_str() : nullptr;
}

std::string usualConfigPath(const Environment& environment) {
    const std::string appData = absolute(environment("APPDATA"));
    return appData.empty() ? std::string() : appData + "\\marlovex\\marlovex.conf";
}

DataDirectory userDataDirectory(const Environment& environment, const std::string& option) {
    const std::string appData = absolute(environment("APPDATA"));
    if (appData.empty())
        throw OptionError(option +
                          ": no data folder (APPDATA is not set); give the table's place with "
                          "--scores FILE");
    return {appData, appData};
}

// Explorer starts a console program in a console of its own, which then has
// no other process in it; a console's command interpreter shares its
// console with the programs it starts.
bool startedFromDesktop() {
    DWORD processes[2];
    const DWORD n = GetConsoleProcessList(processes, 2);
    if (n != 1) return false;
    // The console window Windows opened for the game says nothing; it goes.
    FreeConsole();
    return true;
}
