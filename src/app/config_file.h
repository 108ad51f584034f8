#pragma once
// The player's config file: the options a player wants on every run, one a
// line, named as the long options without their dashes.
//
//   # ~/.config/marlovex/marlovex.conf
//   scale = 3
//   integer-scaling
//   skip-opening = true
//
// A line is `name = value`, or `name` alone for a switch (`name = true` and
// `name = false` work too); blank lines and lines starting with # are
// skipped; spaces around the name and the value do not count, and the value
// is the rest of the line. A repeatable option is given on several lines.
// The command line wins: its options are applied after the file's, so a
// value there replaces the file's, and a repeatable option's values from the
// command line come after the file's.
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"

// A bad config file: the message names the file and, for a bad line, the
// line.
struct ConfigError : OptionError {
    using OptionError::OptionError;
};

// Where the config file is looked for: $XDG_CONFIG_HOME/marlovex/marlovex.conf,
// or ~/.config/marlovex/marlovex.conf when XDG_CONFIG_HOME is not set, empty
// or not an absolute path. Empty when there is no home to look in either.
std::string defaultConfigPath(const char* xdgConfigHome, const char* home);

// Applies the lines of a config file to `options`; `file` names it in the
// messages. Throws ConfigError.
void applyConfigText(Options& options, std::string_view text, const std::string& file);

// The options of a run: the config file's (the --config FILE, or the one at
// `usualPath` when it exists; none with --no-config), then the command line's
// on top.
// --help and --version read no config file, so that they work whatever the
// file holds. Throws OptionError for a bad command line, ConfigError for a
// bad or unreadable config file.
Options loadOptions(const std::vector<std::string>& arguments, const std::string& usualPath);
