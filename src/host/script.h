#pragma once
// Key scripts: key events on the machine-time line, one a line, as --script
// reads them and --record writes them.
//
//   # a comment line
//   1000 tap LCtrl        # a key down, and up again 50 ms later
//   1200 down Left
//   1750.25 up Left       # times are machine milliseconds, to the nanosecond
//   3000 type Captain     # keys 100 ms apart, LShift held around capitals
//
// Events: `down KEY`, `up KEY`, `tap KEY`, `type TEXT`. A `#` after a key
// starts a comment; the text of `type` runs to the end of the line. Lines come
// in time order. Key names: LCtrl RCtrl LAlt RAlt LShift RShift Left Right Up
// Down PgUp PgDn Home End Insert Delete Space Esc Enter Backspace Tab F1..F12
// Pause CapsLock NumLock ScrollLock, the keypad's KP0..KP9 KPPeriod KPPlus
// KPMinus KPStar KPSlash KPEnter, the letters, digits and unshifted
// punctuation of the main keyboard (- = [ ] \ ; ' ` , . /), and Scan:XX or
// Scan:E0XX (hexadecimal) for any other scan code. Names are not case
// sensitive. The arrows and PgDn are the grey keys; Pause has no release.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/output_file.h"

namespace host {

constexpr Nanos kTapLength = 50'000'000;     // a tap holds its key 50 ms
constexpr Nanos kTypeSpacing = 100'000'000;  // `type` presses a key every 100 ms

// A bad script: the message names the line and what was expected.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A script is at most this big: a day of play is a few megabytes.
constexpr std::size_t kMaxScriptBytes = 64u << 20;

// The events of a script, in time order. Throws ScriptError; its message
// quotes at most a short excerpt of the line, with control bytes escaped.
std::vector<KeyEvent> parseScript(std::string_view text);
// Also a ScriptError when the file cannot be read (missing, unreadable, a
// directory, a read error) or is larger than kMaxScriptBytes. The file is
// read once; `text`, when given, receives what was read.
std::vector<KeyEvent> loadScript(const std::string& path, std::string* text = nullptr);

// A piece of outside text as a message may quote it: at most `limit` bytes
// of it, control bytes, the backslash and bytes above 126 as \xNN, and
// "..." when it was cut.
std::string excerpt(std::string_view text, std::size_t limit = 40);
// Two names that differ at most in the letter case of ASCII letters (key
// names, file names on a system that knows no letter case).
bool sameNameAnyCase(std::string_view a, std::string_view b);
// The cost model (platform/costs.h) a key record was made on, from its first
// line: "# marlovex 1.6.0 key record, cost model 2". A record whose first
// line names no model was made before the models were numbered, on model
// `unnumbered`. A script written by hand, without that line: none.
std::optional<int> recordedCostModel(std::string_view text, int unnumbered);
// The first line of a key record that --record writes.
std::string recordHeader(std::string_view version, int costModel);

// Machine milliseconds as scripts write them: "1234" or "1234.5", to at most
// six decimals (nanoseconds). None when the text is not such a number.
std::optional<Nanos> parseMilliseconds(std::string_view text);

// The other way round: whole milliseconds, or as many decimals as it takes.
std::string formatMilliseconds(Nanos time);

// The key with this name (time 0, down), or none.
std::optional<KeyEvent> keyByName(std::string_view name);
// The name of the event's key, as scripts write it.
std::string keyName(const KeyEvent& event);

// "MS down NAME" / "MS up NAME", without the line end.
std::string formatEvent(const KeyEvent& event);

// Writes key events to a file as they happen, in the script format. The
// lines go to the file's temporary beside it at once (a run that crashes
// leaves them there, in FILE.XXXXXX); commit() puts the file in place when
// the run ends. A write that fails stops the record: the failure is said on
// stderr at once, and again by commit(), which then throws, so the run ends
// with a non-zero status while the game itself plays on.
class ScriptWriter {
  public:
    // Throws OutputError naming the file when it cannot be written.
    explicit ScriptWriter(const std::string& path);
    void comment(std::string_view text);
    void write(const KeyEvent& event);
    // Throws OutputError when a write failed or the file cannot be put in
    // place.
    void commit();

  private:
    void line(const std::string& text);

    OutputFile out_;
    std::string failure_;
};

// Script events waiting to be delivered, in time order.
class ScriptFeed {
  public:
    void set(std::vector<KeyEvent> events);
    // Appends every event due up to `now`.
    void take(Nanos now, std::vector<KeyEvent>& out);
    // The time of the next event, or kNever.
    Nanos next() const { return next_ < events_.size() ? events_[next_].time : kNever; }

  private:
    std::vector<KeyEvent> events_;
    std::size_t next_ = 0;
};

}  // namespace host
