#pragma once
// What the program takes from the system it runs on, as that system gives it:
// its arguments and environment (UTF-8 inside the program on every system;
// Windows hands them over in UTF-16), the user's own folders, and whether it
// was started from a console or from the desktop. places_posix.cpp and
// places_windows.cpp.
#include <functional>
#include <string>
#include <vector>

// The environment as the program sees it (environmentVariable), or a table
// in tests.
using Environment = std::function<const char*(const char*)>;

// The program's arguments, without its own name.
std::vector<std::string> programArguments(int argc, char** argv);

// A variable of the program's environment, or null when it is not set. The
// text stays valid for the whole run.
const char* environmentVariable(const char* name);

// The usual place of the config file: on a POSIX system
// $XDG_CONFIG_HOME/marlovex/marlovex.conf (~/.config/... when that is not set
// or not absolute), on Windows %APPDATA%\marlovex\marlovex.conf. Empty when
// there is no home to look in.
std::string usualConfigPath(const Environment& environment);

// The folder the user's data of all programs goes in: on a POSIX system
// $XDG_DATA_HOME (~/.local/share when that is not set or not absolute), on
// Windows %APPDATA%. `madeBelow` is what is never made for the table: the
// home (or, for a data directory outside it, the directory that holds it),
// %APPDATA% itself. Throws OptionError, naming `option`, when there is none.
struct DataDirectory {
    std::string path;
    std::string madeBelow;
};
DataDirectory userDataDirectory(const Environment& environment, const std::string& option);

// Started by a double click rather than from a console: Explorer on
// Windows. (The Linux desktop menu says so itself, with --xdg-scores.) A
// game started that way keeps its table among the user's data, as
// --xdg-scores does, and gives up the console window Windows opened for it.
bool startedFromDesktop();
