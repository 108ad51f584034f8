/*
 * Converts between key scripts as text and lists of KeyEvents. Reading goes from loadScript, which
 * limits the size, to parseScript, which checks each line and sorts the events; a ScriptFeed then
 * hands out such a list as time advances. Writing goes the other way: ScriptWriter formats each
 * event as a line and keeps its first failure until commit. The name and time formatters use the
 * notation that the parsers accept, so a change to one side needs the same change on the other.
 */
#include "host/script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/file_path.h"

namespace host {
namespace {

using namespace std::literals;

// The scan code is stored without its E0 prefix, which `extended` stands for: Left and KP4 are
// both 0x4B and differ only in that flag.
struct NamedKey {
    const char* name;
    std::uint8_t scan;
    bool extended;
};

constexpr NamedKey kNamedKeys[] = {
    {"LCtrl", 0x1D, false},    {"RCtrl", 0x1D, true},      {"LAlt", 0x38, false},
    {"RAlt", 0x38, true},      {"LShift", 0x2A, false},    {"RShift", 0x36, false},
    {"Left", 0x4B, true},      {"Right", 0x4D, true},      {"Up", 0x48, true},
    {"Down", 0x50, true},      {"PgUp", 0x49, true},       {"PgDn", 0x51, true},
    {"Home", 0x47, true},      {"End", 0x4F, true},        {"Insert", 0x52, true},
    {"Delete", 0x53, true},    {"Space", 0x39, false},     {"Esc", 0x01, false},
    {"Enter", 0x1C, false},    {"Backspace", 0x0E, false}, {"Tab", 0x0F, false},
    {"F1", 0x3B, false},       {"F2", 0x3C, false},        {"F3", 0x3D, false},
    {"F4", 0x3E, false},       {"F5", 0x3F, false},        {"F6", 0x40, false},
    {"F7", 0x41, false},       {"F8", 0x42, false},        {"F9", 0x43, false},
    {"F10", 0x44, false},      {"F11", 0x57, false},       {"F12", 0x58, false},
    {"CapsLock", 0x3A, false}, {"NumLock", 0x45, false},   {"ScrollLock", 0x46, false},
    {"KP7", 0x47, false},      {"KP8", 0x48, false},       {"KP9", 0x49, false},
    {"KPMinus", 0x4A, false},  {"KP4", 0x4B, false},       {"KP5", 0x4C, false},
    {"KP6", 0x4D, false},      {"KPPlus", 0x4E, false},    {"KP1", 0x4F, false},
    {"KP2", 0x50, false},      {"KP3", 0x51, false},       {"KP0", 0x52, false},
    {"KPPeriod", 0x53, false}, {"KPStar", 0x37, false},    {"KPSlash", 0x35, true},
    {"KPEnter", 0x1C, true},
};

// The main keyboard, US layout: the character each scan code gives, and
// with Shift.
constexpr std::string_view kPlain =
    "\0\0"
    "1234567890-=\0\0"
    "qwertyuiop[]\0\0"
    "asdfghjkl;'`\0\\"
    "zxcvbnm,./"sv;
// A character's position is its scan code, as in kPlain: 'A' is at 0x1E. The zeros fill codes that
// type nothing, and the sv suffix keeps them from ending the string. The literal is split after a
// \0 because a digit written directly behind it, as in kPlain, would be read as part of the octal
// escape.
constexpr std::string_view kShifted =
    "\0\0"
    "!@#$%^&*()_+\0\0"
    "QWERTYUIOP{}\0\0"
    "ASDFGHJKL:\"~\0|"
    "ZXCVBNM<>?"sv;
constexpr std::uint8_t kSpaceScan = 0x39;
constexpr std::uint8_t kLeftShiftScan = 0x2A;
// The same code as NumLock, so only the event's pause flag tells the two apart.
constexpr std::uint8_t kPauseScan = 0x45;

// The key and Shift that type this character, or none.
std::optional<std::pair<std::uint8_t, bool>> keyForChar(char c) {
    // Space is in neither table, hence its own case.
    if (c == ' ') return std::pair{kSpaceScan, false};
    // A zero would otherwise match the filler at position 0.
    if (c == 0) return std::nullopt;
    if (auto i = kPlain.find(c); i != std::string_view::npos)
        return std::pair{static_cast<std::uint8_t>(i), false};
    if (auto i = kShifted.find(c); i != std::string_view::npos)
        return std::pair{static_cast<std::uint8_t>(i), true};
    return std::nullopt;
}

// Gives -1 for anything that is not a hexadecimal digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// Reads whole milliseconds with up to six decimals and returns nanoseconds: "1.5" gives 1 and a
// fraction of 5, scaled to 500,000, so 1,500,000. Signs, blanks and trailing characters are
// refused.
std::optional<Nanos> parseMilliseconds(std::string_view s) {
    Nanos ms = 0, fraction = 0;
    std::size_t i = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        // Tested before the next digit is added: the largest value let through grows to
        // 9,000,000,000,009 ms, about 9.0e18 ns, below the 64-bit limit of about 9.22e18.
        if (ms > 900'000'000'000) return std::nullopt;  // in nanoseconds it must fit 64 bits
        ms = ms * 10 + (s[i] - '0');
    }
    if (i == 0) return std::nullopt;
    if (i < s.size()) {
        if (s[i] != '.') return std::nullopt;
        ++i;
        int digits = 0;
        for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i, ++digits) {
            // A seventh decimal would be finer than a nanosecond, so it is refused, not rounded.
            if (digits == 6) return std::nullopt;
            fraction = fraction * 10 + (s[i] - '0');
        }
        // Refuses a point without decimals, as in "5.", and anything after the number.
        if (digits == 0 || i < s.size()) return std::nullopt;
        for (; digits < 6; ++digits) fraction *= 10;
    }
    return ms * 1'000'000 + fraction;
}

namespace {

// Takes the next word off the front of `rest` and leaves the blank that follows it in place; the
// `type` verb in parseScript relies on that blank. The result is empty when no word is left, and
// otherwise points into the caller's text.
std::string_view nextWord(std::string_view& rest) {
    std::size_t b = rest.find_first_not_of(" \t");
    if (b == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(b);
    std::size_t e = rest.find_first_of(" \t");
    std::string_view word = rest.substr(0, e);
    rest.remove_prefix(e == std::string_view::npos ? rest.size() : e);
    return word;
}

[[noreturn]] void fail(int line, const std::string& what) {
    throw ScriptError("line " + std::to_string(line) + ": " + what);
}

KeyEvent at(Nanos time, std::uint8_t scan, bool extended, bool down) {
    KeyEvent e;
    e.time = time;
    e.scan = scan;
    e.extended = extended;
    e.down = down;
    return e;
}

}  // namespace

// Returns a press at time 0, to which the caller adds the time and direction. Names are tried
// first, then single characters, then the Scan: form.
std::optional<KeyEvent> keyByName(std::string_view name) {
    if (sameNameAnyCase(name, "Pause")) {
        KeyEvent e = at(0, kPauseScan, false, true);
        e.pause = true;
        return e;
    }
    for (const NamedKey& k : kNamedKeys)
        if (sameNameAnyCase(name, k.name)) return at(0, k.scan, k.extended, true);
    if (name.size() == 1) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        // A character that needs Shift is refused, since one event can carry only one key. Letters
        // were lowered first, so "A" and "a" both name the A key.
        if (auto k = keyForChar(c); k && !k->second && c != ' ')
            return at(0, k->first, false, true);
        return std::nullopt;
    }
    // Seven characters are "Scan:" and two digits. "Scan:4B" is the plain code 0x4B, "Scan:E04B"
    // the extended one.
    if (name.size() >= 7 && sameNameAnyCase(name.substr(0, 5), "Scan:")) {
        std::string_view hex = name.substr(5);
        bool extended = false;
        if (hex.size() == 4 && sameNameAnyCase(hex.substr(0, 2), "E0")) {
            extended = true;
            hex.remove_prefix(2);
        }
        if (hex.size() != 2) return std::nullopt;
        int hi = hexDigit(hex[0]), lo = hexDigit(hex[1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        int scan = hi * 16 + lo;
        // In PC scan codes bit 7 marks a release, which `down` expresses here.
        if (scan < 1 || scan > 0x7F) return std::nullopt;
        return at(0, static_cast<std::uint8_t>(scan), extended, true);
    }
    return std::nullopt;
}

std::string keyName(const KeyEvent& e) {
    // Has to come first: by its scan code alone a Pause would be found in the table as NumLock.
    if (e.pause) return "Pause";
    for (const NamedKey& k : kNamedKeys)
        if (k.scan == e.scan && k.extended == e.extended) return k.name;
    // The length test guards the lookup, and a zero entry means the code types no character. Such
    // keys fall through to the Scan: form.
    if (!e.extended && e.scan < kPlain.size() && kPlain[e.scan] != 0)
        return std::string(1, kPlain[e.scan]);
    char buf[16];
    std::snprintf(buf, sizeof buf, e.extended ? "Scan:E0%02X" : "Scan:%02X", e.scan);
    return buf;
}

std::string formatMilliseconds(Nanos time) {
    char text[40];
    const Nanos ms = time / 1'000'000, ns = time % 1'000'000;
    if (ns == 0) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(ms));
        return text;
    }
    // The padding to six digits keeps the place of each decimal: 1,000,050 ns is printed as
    // "1.000050" and trimmed to "1.00005". As the fraction is not zero here, the trimming stops
    // before it reaches the point.
    std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(ms),
                  static_cast<long long>(ns));
    std::string s = text;
    s.erase(s.find_last_not_of('0') + 1);
    return s;
}

std::string formatEvent(const KeyEvent& e) {
    return formatMilliseconds(e.time) + (e.down ? " down " : " up ") + keyName(e);
}

// Each line that is not blank or a comment becomes one or more events. The first mistake throws,
// with its line number, and no partial list is returned.
std::vector<KeyEvent> parseScript(std::string_view text) {
    std::vector<KeyEvent> events;
    int lineNumber = 0;
    Nanos lastTime = 0;
    while (!text.empty()) {
        ++lineNumber;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        std::string_view rest = line;
        std::string_view first = nextWord(rest);
        // Skipped lines have already been counted, so error messages match the numbering in an
        // editor.
        if (first.empty() || first[0] == '#') continue;
        std::optional<Nanos> time = parseMilliseconds(first);
        if (!time)
            fail(lineNumber, "expected a time in milliseconds, found '" + excerpt(first) + "'");
        // Equal times are allowed; only going back is refused.
        if (*time < lastTime)
            fail(lineNumber, "time " + excerpt(first) + " comes before the line above");
        lastTime = *time;

        std::string_view verb = nextWord(rest);
        if (verb == "type") {
            // The rest still starts with the separating blank, so fewer than two characters means
            // there is no text. Everything after that blank is typed, including a '#' and trailing
            // blanks.
            if (rest.empty() || rest.size() < 2)
                fail(lineNumber, "expected a text to type after 'type'");
            std::string_view typed = rest.substr(1);  // one blank separates the text
            Nanos t = *time;
            for (char c : typed) {
                auto key = keyForChar(c);
                if (!key) {
                    char shown[8];
                    std::snprintf(
                        shown, sizeof shown,
                        std::isprint(static_cast<unsigned char>(c)) ? "'%c'" : "byte %02X",
                        static_cast<unsigned char>(c));
                    fail(lineNumber, std::string("cannot type ") + shown +
                                         " (only the main keyboard's characters)");
                }
                // Shift goes down before its key and comes up after it. An 'A' yields 0x2A down,
                // 0x1E down, then kTapLength later 0x1E up and 0x2A up.
                if (key->second) events.push_back(at(t, kLeftShiftScan, false, true));
                events.push_back(at(t, key->first, false, true));
                events.push_back(at(t + kTapLength, key->first, false, false));
                if (key->second) events.push_back(at(t + kTapLength, kLeftShiftScan, false, false));
                t += kTypeSpacing;
            }
            continue;
        }
        // Verbs must be in lower case, unlike key names, which match in any case.
        if (verb != "down" && verb != "up" && verb != "tap")
            fail(lineNumber, "expected down, up, tap or type, found '" + excerpt(verb) + "'");
        std::string_view name = nextWord(rest);
        if (name.empty()) fail(lineNumber, "expected a key name after '" + excerpt(verb) + "'");
        std::optional<KeyEvent> key = keyByName(name);
        if (!key) fail(lineNumber, "unknown key '" + excerpt(name) + "'");
        std::string_view extra = nextWord(rest);
        // A comment may follow the key.
        if (!extra.empty() && extra[0] != '#')
            fail(lineNumber, "expected nothing after the key, found '" + excerpt(extra) + "'");
        key->time = *time;
        if (verb == "up") {
            if (key->pause) fail(lineNumber, "Pause has no release");
            key->down = false;
        }
        events.push_back(*key);
        // A tap of Pause stays a single press, because Pause has no release event.
        if (verb == "tap" && !key->pause) {
            key->time = *time + kTapLength;
            key->down = false;
            events.push_back(*key);
        }
    }
    // Needed because the releases of a tap or a typed text can lie later than the time on the next
    // line. It must be stable: events at the same time depend on their order, as Shift and its key
    // do.
    std::stable_sort(events.begin(), events.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.time < b.time; });
    return events;
}

// Makes text from a script fit to show in a message: control bytes, bytes outside ASCII and the
// backslash become \xNN.
std::string excerpt(std::string_view text, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::string piece(1, static_cast<char>(c));
        if (c < 0x20 || c > 0x7E || c == '\\') {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            piece = esc;
        }
        // Checked for the whole piece, so an escape is not cut in half; the dots come on top of
        // the limit.
        if (out.size() + piece.size() > limit) return out + "...";
        out += piece;
    }
    return out;
}

// Any file the player names, read with every failure told: a directory, a
// file that cannot be read (or whose reading fails, as /proc/self/mem's
// does), or one too big to be a script. A pipe is read like a file.
namespace {
constexpr std::string_view kRecordMark = " key record";
constexpr std::string_view kModelMark = ", cost model ";
}  // namespace

// Gives the text without the leading "# ", which ScriptWriter::comment adds and recordedCostModel
// expects.
std::string recordHeader(std::string_view version, int costModel) {
    return "marlovex " + std::string(version) + std::string(kRecordMark) + std::string(kModelMark) +
           std::to_string(costModel);
}

// Looks only at the first line. No value means it is not a record's header, `unnumbered` is
// returned for a header that ends after the record mark, and -1 stands for a model that cannot be
// read.
std::optional<int> recordedCostModel(std::string_view text, int unnumbered) {
    const std::string_view line = text.substr(0, text.find('\n'));
    constexpr std::string_view kStart = "# marlovex ";
    if (line.substr(0, kStart.size()) != kStart) return std::nullopt;
    const std::size_t mark = line.find(kRecordMark);
    if (mark == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(mark + kRecordMark.size());
    if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    if (rest.empty()) return unnumbered;
    if (rest.substr(0, kModelMark.size()) != kModelMark) return -1;  // no model we know
    rest.remove_prefix(kModelMark.size());
    int model = 0;
    // Six digits at most, so the sum below cannot overflow an int.
    if (rest.empty() || rest.size() > 6) return -1;
    for (char c : rest) {
        if (c < '0' || c > '9') return -1;  // a model no marlovex knows
        model = model * 10 + (c - '0');
    }
    return model;
}

// Reads the whole file in pieces, then parses it. `textOut` is optional and receives the text only
// when parsing succeeds.
std::vector<KeyEvent> loadScript(const std::string& path, std::string* textOut) {
    auto failed = [&](const std::string& why) {
        return ScriptError("cannot read the script " + path + ": " + why);
    };
    std::error_code ec;
    // On some systems a directory opens as a stream and fails only when read, so it is tested for
    // first. The error code keeps this test from throwing; other problems are left to the open
    // below.
    if (std::filesystem::is_directory(filePath(path), ec)) throw failed(std::strerror(EISDIR));
    // Cleared so that a value left by an earlier call is not reported as the reason.
    errno = 0;
    std::ifstream in(filePath(path), std::ios::binary);
    if (!in) throw failed(errno != 0 ? std::strerror(errno) : "cannot open it");
    std::string text;
    char buffer[1 << 16];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last read is usually short and ends the loop, yet its bytes count and still have to
        // be appended.
        const auto n = static_cast<std::size_t>(in.gcount());
        // Tested before appending, so that the text stays within the limit and a pipe that never
        // ends is given up.
        if (text.size() + n > kMaxScriptBytes)
            throw failed("it is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB");
        text.append(buffer, n);
    }
    // Reaching the end sets the fail bit as well, so only the bad bit tells of a real read error.
    if (in.bad()) throw failed(errno != 0 ? std::strerror(errno) : "cannot read it");
    try {
        std::vector<KeyEvent> events = parseScript(text);
        // Moved only now, as the parser had to read it first.
        if (textOut) *textOut = std::move(text);
        return events;
    } catch (const ScriptError& e) {
        throw ScriptError(path + " " + e.what());
    }
}

ScriptWriter::ScriptWriter(const std::string& path) : out_(path) {}

// A failed write does not stop the caller: the first failure is printed once and kept, and later
// lines are dropped without a message.
void ScriptWriter::line(const std::string& text) {
    if (!failure_.empty()) return;
    try {
        out_.write(text + "\n");
    } catch (const OutputError& e) {
        failure_ = e.what();
        std::fprintf(stderr, "marlovex: --record: %s; the record stops here\n", failure_.c_str());
    }
}

void ScriptWriter::comment(std::string_view text) {
    line("# " + std::string(text));
}

void ScriptWriter::write(const KeyEvent& event) {
    line(formatEvent(event));
}

void ScriptWriter::commit() {
    // A record that lost lines must not be committed as if whole, so the kept failure is thrown
    // here.
    if (!failure_.empty()) throw OutputError(failure_);
    out_.commit();
}

// Starts again from the first event. The events must be in time order, as parseScript leaves them,
// since `take` stops at the first one later than `now`.
void ScriptFeed::set(std::vector<KeyEvent> events) {
    events_ = std::move(events);
    next_ = 0;
}

void ScriptFeed::take(Nanos now, std::vector<KeyEvent>& out) {
    while (next_ < events_.size() && events_[next_].time <= now) out.push_back(events_[next_++]);
}

// The sizes are compared first because std::equal reads as many characters of `b` as `a` has. The
// casts are needed because tolower is undefined for negative values.
bool sameNameAnyCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace host
