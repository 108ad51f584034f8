/*
 * Feeds key scripts to host::parseScript and checks both ways it can end: a ScriptError whose text
 * must match exactly, or a list of key events in time order. Good scripts are compared with a
 * hand-built list, and written events go through formatEvent, parseScript and formatEvent again to
 * show that nothing is lost on the way. The last test reads the cost model out of a record's first
 * line with recordedCostModel. The tests share no state, so they can run in any order.
 */
#include "host/script.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Scripts give times in milliseconds and events carry nanoseconds, so 120.5 in a script is 120 *
// kMs + 500'000 here.
constexpr host::Nanos kMs = 1'000'000;

// One script that must be refused, with the whole error message. The wording is part of the check,
// so a reworded message in the parser needs the same change here.
struct BadLine {
    const char* text;
    const char* message;
};

class ScriptErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(ScriptErrors, NameTheLineAndWhatWasExpected) {
    try {
        host::parseScript(GetParam().text);
        // Reached only if nothing was thrown. An exception of another type is not caught below and
        // fails the test too.
        FAIL() << "accepted: " << GetParam().text;
    } catch (const host::ScriptError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptErrors,
    ::testing::Values(
        BadLine{"soon tap a", "line 1: expected a time in milliseconds, found 'soon'"},
        BadLine{"# x\n\n-5 tap a", "line 3: expected a time in milliseconds, found '-5'"},
        BadLine{"10 tap a\n1.2345678 tap b",
                "line 2: expected a time in milliseconds, found '1.2345678'"},
        BadLine{"10 tap a\n5 tap b", "line 2: time 5 comes before the line above"},
        BadLine{"10 press a", "line 1: expected down, up, tap or type, found 'press'"},
        BadLine{"10", "line 1: expected down, up, tap or type, found ''"},
        BadLine{"10 down", "line 1: expected a key name after 'down'"},
        BadLine{"10 down Shift", "line 1: unknown key 'Shift'"},
        BadLine{"10 tap !", "line 1: unknown key '!'"},
        BadLine{"10 tap Scan:E0", "line 1: unknown key 'Scan:E0'"},
        BadLine{"10 tap a b", "line 1: expected nothing after the key, found 'b'"},
        BadLine{"10 up Pause", "line 1: Pause has no release"},
        BadLine{"10 type", "line 1: expected a text to type after 'type'"},
        BadLine{"1 tap a\r\n2 type caf\xc3\xa9",
                "line 2: cannot type byte C3 (only the main keyboard's characters)"},
        // What the line holds is quoted escaped and short: no control byte
        // reaches the terminal.
        BadLine{"10 \x01\x1b[2J\\x",
                "line 1: expected down, up, tap or type, found "
                "'\\x01\\x1B[2J\\x5Cx'"},
        BadLine{"10 tap caf\xc3\xa9", "line 1: unknown key 'caf\\xC3\\xA9'"},
        BadLine{"10 tap 0123456789012345678901234567890123456789X",
                "line 1: unknown key '0123456789012345678901234567890123456789...'"}));

// The long run sits once in the command, once in the time and once after the key, as each place
// has its own error message.
TEST(Script, AMegabyteLineIsQuotedInAFewWords) {
    for (const std::string& line :
         {"10 " + std::string(1 << 20, 'x'), std::string(1 << 20, '7') + "x tap a",
          "10 tap a " + std::string(1 << 20, '\x07')}) {
        try {
            host::parseScript(line);
            ADD_FAILURE() << "accepted";
        } catch (const host::ScriptError& e) {
            const std::string message = e.what();
            // The bound also covers escaping: each 0x07 byte is written as the four characters
            // \x07, so quoting forty raw bytes would take 160 characters and fail here. The length
            // has to be limited after escaping.
            EXPECT_LT(message.size(), 120u) << message.substr(0, 200);
            // Without the cast, a byte from 0x80 up would be negative where char is signed, and
            // would count as a control character.
            for (char c : message) EXPECT_GE(static_cast<unsigned char>(c), 0x20);
        }
    }
}

// Leaves pause at its default; a test that expects the Pause key sets it afterwards.
host::KeyEvent ev(host::Nanos t, int scan, bool extended, bool down) {
    host::KeyEvent e;
    e.time = t;
    e.scan = static_cast<std::uint8_t>(scan);
    e.extended = extended;
    e.down = down;
    return e;
}

// Compares field by field, so a field added to KeyEvent goes unchecked until it is added here.
bool same(const host::KeyEvent& a, const host::KeyEvent& b) {
    return a.time == b.time && a.scan == b.scan && a.extended == b.extended && a.down == b.down &&
           a.pause == b.pause;
}

// A tap holds its key for 50 ms: pressed at 100, released at 150. Typing gives each character 100
// ms, the first half with the key down, so "aB" at 200 presses a at 200 and B at 300. Shift goes
// down before the B and up after it, at the same times.
TEST(Script, TapsAndTypingAreSpreadInTime) {
    auto events = host::parseScript(
        "# the opening\n"
        "  100 tap lctrl   # fire\n"
        "120.5 down RALT\n"
        "200 type aB\n"
        "300 down Pause\n");
    // In the order the parser must return: by time, not by script line, so RAlt at 120.5 comes
    // between the press and release of LCtrl. At 300 the Pause follows the typed B, because events
    // of equal time keep the order of their lines.
    const host::KeyEvent expected[] = {
        ev(100 * kMs, 0x1D, false, true),  ev(120 * kMs + 500'000, 0x38, true, true),
        ev(150 * kMs, 0x1D, false, false), ev(200 * kMs, 0x1E, false, true),
        ev(250 * kMs, 0x1E, false, false), ev(300 * kMs, 0x2A, false, true),
        ev(300 * kMs, 0x30, false, true),  ev(300 * kMs, 0x45, false, true),
        ev(350 * kMs, 0x30, false, false), ev(350 * kMs, 0x2A, false, false),
    };
    // Stops the test on a wrong count, since the loop would otherwise read past the end of
    // expected.
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i) {
        host::KeyEvent want = expected[i];
        // Num Lock has scan code 0x45 as well, and only this flag tells the two apart. The script
        // above presses no Num Lock, so the scan code is enough to pick out Pause.
        want.pause = want.scan == 0x45;
        EXPECT_TRUE(same(events[i], want)) << "event " << i << ": " << host::formatEvent(events[i]);
    }
}

TEST(Script, WrittenEventsReadBackTheSame) {
    const char* names[] = {"LCtrl", "RCtrl",    "LAlt",      "RAlt",       "LShift",  "RShift",
                           "Left",  "Right",    "Up",        "Down",       "PgDn",    "Space",
                           "Esc",   "Enter",    "Backspace", "Tab",        "F1",      "F12",
                           "Pause", "CapsLock", "NumLock",   "ScrollLock", "KP4",     "KPEnter",
                           "q",     "7",        "`",         "\\",         "Scan:56", "Scan:E05D"};
    std::string text;
    host::Nanos t = 0;
    for (const char* name : names) {
        // A step of 1.234567 ms uses all six decimals, so any rounding in formatEvent or
        // parseScript changes the text.
        t += 1'234'567;
        host::KeyEvent e = *host::keyByName(name);
        e.time = t;
        text += host::formatEvent(e) + "\n";
        EXPECT_EQ(host::keyName(e), name);
        // Pause gets no release line, because parseScript refuses "up Pause". For the other keys,
        // press and release have the same time and must come back in this order.
        if (!e.pause) {
            e.down = false;
            text += host::formatEvent(e) + "\n";
        }
    }
    auto events = host::parseScript(text);
    std::string again;
    for (const auto& e : events) again += host::formatEvent(e) + "\n";
    EXPECT_EQ(again, text);
}

}  // namespace

namespace {

// Three outcomes must stay distinct: a number for a record with a known model, -1 for a record
// whose header ends in something unreadable, and nullopt for text that does not begin with a
// record header. A header that ends after "key record" counts as model 1. A carriage return at the
// end of the line is ignored.
TEST(Script, ARecordNamesItsCostModelInItsFirstLine) {
    const struct {
        const char* text;
        std::optional<int> model;
    } cases[] = {
        {"# marlovex 1.6.0 key record, cost model 2\n100 tap Space\n", 2},
        {"# marlovex 1.6.0 key record, cost model 17\r\n", 17},
        {"# marlovex 1.5.0 key record\n# replay with: ...\n", 1},  // before the models
        {"# marlovex 1.5.0 key record\r\n", 1},
        {"# marlovex 1.6.0 key record, cost model two\n", -1},  // a record, but of no model
        {"# marlovex 1.6.0 key record, made on a Tuesday\n", -1},
        {"# marlovex 1.6.0 key record, cost model \n", -1},
        {"# my own keys\n100 tap Space\n", std::nullopt},                // written by hand
        {"100 tap Space\n# marlovex 1.5.0 key record\n", std::nullopt},  // not the first line
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(host::recordedCostModel(c.text, 1), c.model) << c.text;
    // Ties the writer to the reader: recordHeader gives the line without its "# ", and what it
    // writes must be read back as model 5.
    EXPECT_EQ(host::recordedCostModel("# " + host::recordHeader("9.9", 5), 1), 5);
}

}  // namespace
