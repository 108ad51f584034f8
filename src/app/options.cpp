/*
 * Turns a list of argument strings into an Options, or throws OptionError at the first one it
 * cannot accept. parseOptions starts from the defaults, has applyOptions work through the list,
 * and then refuses pairs of options that contradict each other. applyOptions matches names against
 * two tables, one of switches and one of options with a value, whose entries write straight into
 * the Options it was given. Text is checked as it is stored, by the small parsers at the top. The
 * config file's list of barred names and the help text are kept here too, and have to be changed
 * along with the tables.
 */
#include "app/options.h"

#include <charconv>
#include <functional>
#include <string_view>

#include "host/script.h"

namespace {

// Digits alone: no option takes a sign, so "-0" and "+5" are refused by
// every option alike.
template <typename T>
std::optional<T> number(std::string_view text, T low, T high) {
    // This comes first because from_chars would take a minus sign for a signed T. Leading zeros
    // pass, so "007" is 7.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    T value{};
    // A number too large for T is reported through ec and not wrapped: "4294967296" is one more
    // than a 32-bit seed can hold and gives nothing. A number that fits T but lies outside low to
    // high, such as 17 for --scale, is refused by the range test below.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// HH:MM:SS, 00:00:00 to 23:59:59.
std::optional<double> timeOfDay(std::string_view text) {
    // The length is tested first, so the indexing and the substr calls below stay inside the text.
    // It also makes two digits compulsory: "9:30:00" has seven characters and is refused,
    // "09:30:00" is taken.
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    auto h = number<int>(text.substr(0, 2), 0, 23);
    auto m = number<int>(text.substr(3, 2), 0, 59);
    auto s = number<int>(text.substr(6, 2), 0, 59);
    if (!h || !m || !s) return std::nullopt;
    // Seconds since midnight: "12:34:56" gives 43200 + 2040 + 56 = 45296.
    return *h * 3600.0 + *m * 60.0 + *s;
}

// Never returns, so the setters below can use a parsed value right after their check without an
// else.
[[noreturn]] void bad(std::string_view option, std::string_view expected, std::string_view got) {
    throw OptionError(std::string(option) + " expects " + std::string(expected) + ", not '" +
                      host::excerpt(got) + "'");
}

// An option that names a file: an empty name is no file, and is refused
// rather than taken as the option not given.
std::function<void(std::string_view)> fileName(const char* option, std::string& into) {
    // The setter keeps a reference to the string it fills, so that string must outlive it. In
    // applyOptions both hold: the setters die with the call, the Options belongs to the caller.
    return [option, &into](std::string_view v) {
        if (v.empty()) bad(option, "a file name", v);
        into = v;
    };
}

}  // namespace

// Names are compared exactly and without dashes. A name that is no option at all also gives true,
// so true does not mean that the option exists; applyOptions is what refuses unknown names.
bool allowedInConfigFile(std::string_view name) {
    // The help text repeats this list in its paragraph on the config file; a name added here
    // belongs there too.
    constexpr std::string_view kCommandLineOnly[] = {
        "headless",   "script", "record",    "seed", "clock",   "snapshot", "audio-out",
        "dump-state", "until",  "test-card", "help", "version", "config",   "no-config",
    };
    for (std::string_view only : kCommandLineOnly)
        if (name == only) return false;
    return true;
}

Options parseOptions(const std::vector<std::string>& arguments) {
    Options o;
    applyOptions(o, arguments);
    // Tested once all arguments are in, so their order does not matter, and on the final value of
    // the switch: --xdg-scores=false beside --scores is accepted.
    if (o.xdgScores && !o.scores.empty())
        throw OptionError("--scores and --xdg-scores name two places for the high score table");
    // Both options write speedPercent, so without this the later one would silently win. The pair
    // is refused even when the two agree, as with --difficulty hard --speed 150.
    if (o.speedGiven && !o.difficulty.empty())
        throw OptionError("--difficulty and --speed both choose the PC's speed: give one of them");
    return o;
}

// Does not look for contradicting options; that is left to parseOptions. When it throws, the
// arguments before the bad one have already been applied to o.
void applyOptions(Options& o, const std::vector<std::string>& arguments) {
    using Setter = std::function<void(std::string_view)>;
    struct Valued {
        const char* name;
        Setter set;
    };
    // Built anew on each call, because the setters are bound to this call's o. A new option with a
    // value needs an entry here and its lines in usage().
    const Valued valued[] = {
        {"--script", fileName("--script", o.script)},
        {"--record", fileName("--record", o.record)},
        {"--audio-out", fileName("--audio-out", o.audioOut)},
        {"--dump-state", fileName("--dump-state", o.dumpState)},
        {"--scores",
         [&](std::string_view v) {
             if (v.empty()) bad("--scores", "a file for the high score table", v);
             o.scores = v;
         }},
        {"--seed",
         [&](std::string_view v) {
             // The optional keeps a given seed of 0 apart from no seed at all.
             o.seed = number<std::uint32_t>(v, 0, UINT32_MAX);
             if (!o.seed) bad("--seed", "a whole number from 0 to 4294967295", v);
         }},
        {"--clock",
         [&](std::string_view v) {
             o.clock = timeOfDay(v);
             if (!o.clock) bad("--clock", "a time of day HH:MM:SS", v);
         }},
        {"--snapshot",
         [&](std::string_view v) {
             // Only the first colon separates, so a path may hold more of them: "1500:C:/a.png" is
             // the time 1500 and the file "C:/a.png".
             auto colon = v.find(':');
             auto at = host::parseMilliseconds(v.substr(0, colon));
             // Without a colon, substr above took the whole text, so a bare "1500" parses as a
             // time and has to be caught here. That test also comes before colon + 1, which would
             // wrap to 0 for npos. "1500:" is refused for its empty file name.
             if (colon == std::string_view::npos || !at || colon + 1 == v.size())
                 bad("--snapshot", "MS:FILE.png (machine milliseconds, a file)", v);
             o.snapshots.push_back({*at, std::string(v.substr(colon + 1))});
         }},
        {"--until",
         [&](std::string_view v) {
             o.until = host::parseMilliseconds(v);
             if (!o.until) bad("--until", "machine milliseconds", v);
         }},
        {"--speed",
         [&](std::string_view v) {
             auto s = number<int>(v, 1, 100000);
             if (!s) bad("--speed", "a percentage from 1 to 100000", v);
             o.speedPercent = *s;
             // Needed because the number alone cannot tell: --speed 125 leaves speedPercent just
             // as the default has it.
             o.speedGiven = true;
         }},
        {"--difficulty",
         [&](std::string_view v) {
             const Difficulty* d = difficultyNamed(v);
             if (!d) bad("--difficulty", "one of " + difficultyNames(), v);
             // speedGiven stays as it was, so parseOptions can tell a speed that came from a name
             // from one given by number.
             o.speedPercent = d->speedPercent;
             o.difficulty = d->name;
         }},
        {"--scale",
         [&](std::string_view v) {
             // 0 is refused here, so a scale of 0 in Options can only mean that none was given.
             auto s = number<int>(v, 1, 16);
             if (!s) bad("--scale", "a whole number from 1 to 16", v);
             o.scale = *s;
         }},
        {"--config", fileName("--config", o.config)},
        {"--volume",
         [&](std::string_view v) {
             auto s = number<int>(v, 0, 100);
             if (!s) bad("--volume", "a percentage from 0 to 100", v);
             o.volumePercent = *s;
         }},
        {"--map",
         [&](std::string_view v) {
             try {
                 o.keyMap.add(v);
             } catch (const host::KeyMapError& e) {
                 // Rethrown as an OptionError, so that callers handle a bad mapping like any other
                 // bad option and the message names --map and the text at fault.
                 throw OptionError("--map " + host::excerpt(v) + ": " + e.what());
             }
         }},
    };
    struct Flag {
        const char* name;
        bool* value;
    };
    // A field has the sense of its option's name, so --no-shell=false sets noShell to false and
    // leaves the shell available.
    const Flag flags[] = {
        {"--no-pause-on-focus-loss", &o.noPauseOnFocusLoss},
        {"--headless", &o.headless},
        {"--integer-scaling", &o.integerScaling},
        {"--fullscreen", &o.fullscreen},
        {"--mute", &o.mute},
        {"--test-card", &o.testCard},
        {"--no-shell", &o.noShell},
        {"--help", &o.help},
        {"--version", &o.version},
        {"--skip-opening", &o.skipOpening},
        {"--no-config", &o.noConfig},
        {"--xdg-scores", &o.xdgScores},
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view arg = arguments[i];
        std::string_view name = arg, value;
        // Tells "--script=" (an empty value, which the setter refuses) from "--script" (whose
        // value is the next argument); value is empty in both cases at first.
        bool inlineValue = false;
        // Split at the first '=' only, so --map=Z=LCtrl keeps "Z=LCtrl" as its value.
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        bool known = false;
        for (const Flag& f : flags) {
            if (name != f.name) continue;
            // A switch may be given its value, so that the command line can
            // turn off what a config file turned on.
            if (inlineValue && value != "true" && value != "false")
                throw OptionError(std::string(name) + " takes no value, or true or false, not '" +
                                  host::excerpt(value) + "'");
            *f.value = !inlineValue || value == "true";
            known = true;
        }
        for (const Valued& v : valued) {
            if (name != v.name) continue;
            if (!inlineValue) {
                if (i + 1 == arguments.size())
                    throw OptionError(std::string(name) + " needs a value");
                // Moves i past the value, so the loop does not read it as an option of its own.
                // The value is taken as it stands, even if it begins with a dash.
                value = arguments[++i];
            }
            v.set(value);
            known = true;
        }
        if (!known) {
            // A lone word, or an empty argument, gets its own message; anything that begins with a
            // dash is reported as an unknown option, by its name without the "=value" part.
            if (!arg.starts_with("-"))
                throw OptionError("unexpected argument '" + host::excerpt(arg) +
                                  "' (the game takes options only)");
            throw OptionError("unknown option " + host::excerpt(name));
        }
    }
}

// The numbers are written out by hand: the speeds 60, 125, 150 and 200 repeat the difficulty
// table, and the ranges and defaults repeat the setters and Options. A change there has to be made
// here as well.
const char* usage() {
    return "Usage: marlovex [OPTION]...\n"
           "Arcade space combat from the DOS PC. With no options the game opens in a\n"
           "window and plays; the keys are described in marlovex(6).\n"
           "\n"
           "  --headless            no window and no sound device; machine time runs free\n"
           "  --script FILE         key events to deliver (lines of 'MS down|up|tap KEY' or\n"
           "                        'MS type TEXT', MS in machine milliseconds)\n"
           "  --record FILE         write every key event with its machine time, as a script\n"
           "  --seed N              fix the random seed\n"
           "  --clock HH:MM:SS      the time of day at start (headless: 12:00:00)\n"
           "  --snapshot MS:FILE    save the screen at machine time MS as a PNG (repeatable)\n"
           "  --audio-out FILE      write the speaker's sound as a WAV file\n"
           "  --until MS            end the run at machine time MS\n"
           "  --dump-state FILE     write the game state as JSON when the run ends\n"
           "  --scores FILE         keep the high score table in FILE (default: scores.dat\n"
           "                        in the current directory)\n"
           "  --xdg-scores          keep it in $XDG_DATA_HOME/marlovex/scores.dat\n"
           "                        (~/.local/share/marlovex/; the desktop menu's choice)\n"
           "  --difficulty NAME     the PC the game runs on, by name (default normal):\n"
           "                        easy    --speed 60: a newcomer gets past level 1\n"
           "                        normal  --speed 125: a practised player's games end,\n"
           "                                most within 20 minutes\n"
           "                        hard    --speed 150: a practised player's game lasts\n"
           "                                about ten minutes or less\n"
           "                        expert  --speed 200: for a fast player\n"
           "                        each keeps its own high score table\n"
           "  --speed PERCENT       speed of the PC the game runs on (100 = a 16 MHz 386SX),\n"
           "                        for a PC no difficulty names\n"
           "  --scale N             window size, N times the screen (at most what fits)\n"
           "  --integer-scaling     scale the screen by whole numbers only\n"
           "  --fullscreen          start in full screen (F11 switches)\n"
           "  --mute                no sound\n"
           "  --volume PERCENT      loudness of the speaker, 0 to 100 (default 100)\n"
           "  --map HOST=PC         a host key or gamepad control gives this PC key, by the\n"
           "                        script's key names (repeatable): --map Z=LCtrl,\n"
           "                        --map PadY=Space, --map LAlt=None\n"
           "  --no-pause-on-focus-loss\n"
           "                        play on when the window loses the keyboard (by\n"
           "                        default the game pauses until a key)\n"
           "  --test-card           show the screen test card instead of the game\n"
           "  --skip-opening        start at the first level, without the title and the\n"
           "                        demonstration (the same game as after them)\n"
           "  --config FILE         read the options in FILE instead of the config file\n"
           "  --no-config           read no config file\n"
           "  --no-shell            F2 starts no command shell (for kiosks and shared machines)\n"
           "  --help                show this help and exit\n"
           "  --version             show the version and exit\n"
           "\n"
           "A switch can also be given as --NAME=true or --NAME=false.\n"
           "\n"
           "The config file, $XDG_CONFIG_HOME/marlovex/marlovex.conf (by default\n"
           "~/.config/marlovex/marlovex.conf), holds long options without their dashes,\n"
           "one a line: 'scale = 3', 'skip-opening' (or 'skip-opening = true'); # starts a\n"
           "comment line. The command line wins over it. It cannot hold --headless,\n"
           "--script, --record, --seed, --clock, --snapshot, --audio-out, --until,\n"
           "--dump-state, --test-card, --help, --version, --config or --no-config.\n"
           "\n"
           "Exit status: 0 the game ended or --until was reached; 1 an error; 2 a bad\n"
           "option, script, config file or output file; 3 a headless script ran out\n"
           "while the game waited for a key; 128 + N the signal N (SIGTERM, SIGHUP,\n"
           "SIGINT) ended it (a lost window display ends it as SIGHUP does).\n";
}
