#pragma once
// The text screen as F2 leaves it for the shell, and the keys that type at
// it: what the shell tests of every system share.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/frame.h"
#include "host/host.h"
#include "platform/machine.h"

namespace shelltest {

constexpr std::uint8_t kBoxAttribute = 0x9F;      // white on light blue
constexpr std::uint8_t kMessageAttribute = 0x9E;  // yellow on light blue

inline host::Cell& cellAt(host::Frame& f, int row, int column) {
    return f.cells[(row - 1) * host::Frame::kTextColumns + (column - 1)];
}

// The text screen as the F2 key leaves it just before the shell starts: the
// double-lined box on rows 2 to 4 with the message inside, the cursor at the
// start of row 5.
inline host::Frame boxScreen() {
    host::Frame f;
    auto put = [&](int row, int column, const std::string& text, std::uint8_t attribute) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            cellAt(f, row, column + static_cast<int>(i)) = {static_cast<std::uint8_t>(text[i]),
                                                            attribute};
        }
    };
    put(2, 17, " \xC9" + std::string(36, '\xCD') + "\xBB", kBoxAttribute);
    put(3, 17, " \xBA" + std::string(36, ' ') + "\xBA", kBoxAttribute);
    put(3, 22, "Type EXIT to Return to MARLOVEX", kMessageAttribute);
    put(4, 17, " \xC8" + std::string(36, '\xCD') + "\xBC", kBoxAttribute);
    f.cursorRow = 5;
    f.cursorColumn = 1;
    return f;
}

inline std::string rowText(const host::Frame& f, int row) {
    std::string text;
    for (int column = 0; column < host::Frame::kTextColumns; ++column) {
        text += static_cast<char>(f.cells[(row - 1) * host::Frame::kTextColumns + column].ch);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

inline bool sameRow(const host::Frame& a, int rowA, const host::Frame& b, int rowB) {
    for (int column = 0; column < host::Frame::kTextColumns; ++column) {
        const host::Cell& x = a.cells[(rowA - 1) * host::Frame::kTextColumns + column];
        const host::Cell& y = b.cells[(rowB - 1) * host::Frame::kTextColumns + column];
        if (x.ch != y.ch || x.attribute != y.attribute) return false;
    }
    return true;
}

constexpr pc::Nanos kMs = 1'000'000;

// Key events that type `text` on a US keyboard from machine time `at` (ms),
// a key every 2 ms; "^d" is Ctrl-D.
inline std::vector<host::KeyEvent> typing(const std::string& text, pc::Nanos at) {
    static const std::string kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`",
                                        "\\zxcvbnm,./"};
    static const std::uint8_t kRowStart[] = {0x02, 0x10, 0x1E, 0x2B};
    std::vector<host::KeyEvent> events;
    pc::Nanos t = at * kMs;
    auto press = [&](std::uint8_t scan, bool down) {
        events.push_back({.time = t, .scan = scan, .down = down});
        t += kMs;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        std::uint8_t modifier = 0;
        if (c == '^') {
            modifier = 0x1D;  // left Ctrl
            c = text[++i];
        } else if (c >= 'A' && c <= 'Z') {
            modifier = 0x2A;  // left Shift
            c = static_cast<char>(c - 'A' + 'a');
        }
        std::uint8_t scan = c == ' ' ? 0x39 : c == '\r' ? 0x1C : 0;
        for (int row = 0; row < 4 && scan == 0; ++row) {
            if (auto at = kRows[row].find(c); at != std::string::npos) {
                scan = static_cast<std::uint8_t>(kRowStart[row] + at);
            }
        }
        EXPECT_NE(scan, 0) << "no key for " << c;
        if (modifier) press(modifier, true);
        press(scan, true);
        press(scan, false);
        if (modifier) press(modifier, false);
    }
    return events;
}

}  // namespace shelltest
