/*
 * Checks the three readers of outside text by running each on the given bytes and testing what
 * comes back. Each check takes one of two paths: a refusal must have the expected form, while an
 * accepted input must have values in range and survive a second pass. For scripts and score tables
 * the second pass writes the result out and parses it again; for tunes it plays the same text from
 * the same start state. The first fault found ends the check and its description is returned, so
 * an empty string means nothing was found. No state is kept between calls, which lets a failing
 * input be replayed alone.
 */
#include "properties.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

#include "host/script.h"
#include "platform/error.h"
#include "platform/music.h"
#include "scores/score_file.h"

namespace fuzz {
namespace {

bool same(const host::KeyEvent& a, const host::KeyEvent& b) {
    return a.time == b.time && a.scan == b.scan && a.extended == b.extended && a.down == b.down &&
           a.pause == b.pause;
}

// Counts from 1, so empty text has one line and a closing newline opens another: "a\n" has two.
std::size_t lineCount(std::string_view text) {
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    return lines;
}

// "line N: ..." with N a line of the text.
bool namesALine(const std::string& message, std::string_view text) {
    if (message.rfind("line ", 0) != 0) return false;
    std::size_t i = 5;
    std::size_t n = 0;
    // The bound on n ends the loop before a long run of digits can overflow it; such a number then
    // fails the tests below.
    while (i < message.size() && message[i] >= '0' && message[i] <= '9' && n < 1'000'000'000)
        n = n * 10 + static_cast<std::size_t>(message[i++] - '0');
    return i > 5 && message.compare(i, 2, ": ") == 0 && n >= 1 && n <= lineCount(text) &&
           message.size() > i + 2;
}

}  // namespace

std::string checkScript(std::string_view bytes) {
    std::vector<host::KeyEvent> events;
    try {
        events = host::parseScript(bytes);
    } catch (const host::ScriptError& e) {
        if (!namesALine(e.what(), bytes))
            return std::string("the error names no line of the script: ") + e.what();
        // What it quotes of the line is short and escaped: nothing of the
        // script's own bytes can drive the terminal the message goes to.
        const std::string message = e.what();
        if (message.size() > 160) return "the error quotes too much of the line: " + message;
        // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
        // control bytes.
        if (std::any_of(message.begin(), message.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
            return "the error quotes a control byte";
        return {};
    } catch (const std::exception& e) {
        return std::string("a failure other than a script error: ") + e.what();
    }

    std::string text;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const host::KeyEvent& e = events[i];
        if (e.time < 0) return "an event before time 0";
        // Equal times pass; only a step backwards is a fault.
        if (i > 0 && e.time < events[i - 1].time) return "events out of time order";
        if (e.scan < 1 || e.scan > 0x7F) return "a scan code outside 1..127";
        if (e.pause && (!e.down || e.scan != 0x45 || e.extended)) return "a malformed Pause event";
        // A name is compared on the key alone; time and down are left to the round trip below.
        std::optional<host::KeyEvent> named = host::keyByName(host::keyName(e));
        if (!named || named->scan != e.scan || named->extended != e.extended ||
            named->pause != e.pause)
            return "the key name '" + host::keyName(e) + "' does not name its own key";
        text += host::formatEvent(e);
        text += '\n';
    }

    std::vector<host::KeyEvent> again;
    try {
        again = host::parseScript(text);
    } catch (const host::ScriptError& e) {
        return std::string("the events written as a script do not read back: ") + e.what();
    }
    // Comparing the sizes first keeps again[i] in range in the loop below.
    if (again.size() != events.size()) return "the events written as a script read back changed";
    for (std::size_t i = 0; i < events.size(); ++i)
        if (!same(again[i], events[i]))
            return "event " + std::to_string(i) + " written as '" + host::formatEvent(events[i]) +
                   "' reads back as '" + host::formatEvent(again[i]) + "'";
    return {};
}

namespace {

bool sameState(const pc::MusicState& a, const pc::MusicState& b) {
    return a.tempo == b.tempo && a.octave == b.octave && a.length == b.length &&
           a.articulation == b.articulation && a.foreground == b.foreground;
}

// The bounds for a sounding note, both included; a frequency of 0 is let through before they are
// applied.
constexpr int kLowestTone = 37;
constexpr int kHighestTone = 32767;

}  // namespace

std::string checkMusic(std::string_view bytes) {
    // Three bytes of start state, inside the ranges a tune can leave behind.
    pc::MusicState start;
    // With fewer than three bytes the start state keeps its defaults and all the bytes are the
    // tune.
    if (bytes.size() >= 3) {
        const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
        start.tempo = 32 + b(0) % 224;
        start.octave = b(1) % 7;
        // The third byte sets both length and articulation: 200 gives 1 + 50 = 51 for the length
        // and 200 % 3 = 2 for the articulation.
        start.length = 1 + (b(2) >> 2) % 64;
        start.articulation = static_cast<pc::Articulation>(b(2) % 3);
        bytes.remove_prefix(3);
    }

    // The parser works on a copy, so start stays as it was for the refusal test and for the second
    // run.
    pc::MusicState state = start;
    std::vector<pc::MusicNote> notes;
    try {
        notes = pc::parseMusic(bytes, state);
    } catch (const pc::Error& e) {
        if (e.number != 5) return "a bad tune gives error " + std::to_string(e.number) + ", not 5";
        if (!sameState(state, start)) return "a refused tune changed the music state";
        return {};
    } catch (const std::exception& e) {
        return std::string("a failure other than error 5: ") + e.what();
    }

    if (state.tempo < 32 || state.tempo > 255) return "tempo left outside 32..255";
    if (state.octave < 0 || state.octave > 6) return "octave left outside 0..6";
    if (state.length < 1 || state.length > 64) return "note length left outside 1..64";
    for (const pc::MusicNote& n : notes) {
        if (n.units < 1) return "a note or rest of no length";
        if (n.frequency != 0 && (n.frequency < kLowestTone || n.frequency > kHighestTone))
            return "a note of " + std::to_string(n.frequency) + " Hz the speaker cannot play";
    }

    pc::MusicState again = start;
    if (pc::parseMusic(bytes, again) != notes || !sameState(again, state))
        return "the same tune from the same state played differently";
    return {};
}

namespace {

// Bytes outside printable ASCII become \xNN, so a fault message can show any name. Each entry ends
// in a blank, which is why the callers' next words begin without one.
std::string shown(const HighScoreTable& table) {
    std::string out;
    for (const HighScoreEntry& e : table) {
        out += std::to_string(e.points) + " \"";
        for (unsigned char c : e.name) {
            if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            }
        }
        out += "\" ";
    }
    return out;
}

// The names as the writer puts them in the file.
HighScoreTable asWritten(HighScoreTable table) {
    // The table came by value, so the caller's own names keep their quotes and Ctrl-Z bytes.
    for (HighScoreEntry& e : table) {
        std::replace(e.name.begin(), e.name.end(), '"', '\'');
        std::replace(e.name.begin(), e.name.end(), '\x1A', ' ');
    }
    return table;
}

bool sameTable(const HighScoreTable& a, const HighScoreTable& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].points != b[i].points || a[i].name != b[i].name) return false;
    return true;
}

// Writes the table and reads it back; a fault when it does not come back as
// `expected`.
std::string writtenAndRead(const HighScoreTable& table, const HighScoreTable& expected) {
    const std::string written = formatScoreRecords(table);
    std::size_t lines = 0;
    // Writing i + 1 < size instead of subtracting from the size keeps an empty string from
    // wrapping round.
    for (std::size_t i = 0; i + 1 < written.size(); ++i)
        lines += written.compare(i, 2, "\r\n") == 0;
    // At least five line ends rather than exactly five, since a name may itself hold a CR LF pair
    // and add to the count.
    if (lines < 5 || written.size() < 2 || written.compare(written.size() - 2, 2, "\r\n") != 0)
        return "the table is not written as five records";
    try {
        const HighScoreTable back = parseScoreRecords(written);
        if (!sameTable(back, expected))
            return "the table " + shown(table) + "reads back as " + shown(back);
    } catch (const pc::Error& e) {
        return "the table " + shown(table) + "does not read back: error " +
               std::to_string(e.number) + " " + e.detail;
    }
    return {};
}

}  // namespace

std::string checkScoreFile(std::string_view bytes) {
    if (bytes.empty()) return {};
    const bool table = static_cast<unsigned char>(bytes[0]) >= 128;
    bytes.remove_prefix(1);

    if (table) {
        // Four bytes of points and a length byte for each name, then names.
        HighScoreTable slots{};
        for (HighScoreEntry& slot : slots) {
            std::uint32_t points = 0;
            // The high byte comes first: 0, 0, 1, 2 make 258, and four bytes of 255 make -1 after
            // the cast. If the input runs out, the points are built from the bytes there were.
            for (int i = 0; i < 4 && !bytes.empty(); ++i) {
                points = points << 8 | static_cast<unsigned char>(bytes[0]);
                bytes.remove_prefix(1);
            }
            slot.points = static_cast<std::int32_t>(points);
            std::size_t length = 0;
            if (!bytes.empty()) {
                // The length is capped at what follows the length byte: a 10 with three bytes
                // after it gives 3. The emptiness test above keeps size() - 1 from wrapping.
                length =
                    std::min<std::size_t>(static_cast<unsigned char>(bytes[0]), bytes.size() - 1);
                bytes.remove_prefix(1);
            }
            // Once the input is used up, the remaining slots get 0 points and an empty name, so
            // short inputs still make a full table.
            slot.name = std::string(bytes.substr(0, length));
            bytes.remove_prefix(length);
        }
        return writtenAndRead(slots, asWritten(slots));
    }

    HighScoreTable read;
    try {
        read = parseScoreRecords(bytes);
    } catch (const pc::Error& e) {
        if (e.number != 6 && e.number != 62 && e.number != 75)
            return "a damaged file gives error " + std::to_string(e.number) + ", not 6, 62 or 75";
        return {};
    } catch (const std::exception& e) {
        return std::string("a failure other than the file's errors: ") + e.what();
    }
    // An accepted file need not match its own bytes when written again; only the table read from
    // it must come back, with the writer's replacements applied.
    return writtenAndRead(read, asWritten(read));
}

}  // namespace fuzz
