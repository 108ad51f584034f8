#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <fcntl.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "host/frame.h"
#include "platform/error.h"
#include "platform/shell_process.h"
#include "platform/shell_terminal.h"

namespace {

constexpr std::uint8_t kBoxAttribute = 0x9F;      // white on light blue
constexpr std::uint8_t kMessageAttribute = 0x9E;  // yellow on light blue

host::Cell& cellAt(host::Frame& f, int row, int column) {
    return f.cells[(row - 1) * host::Frame::kTextColumns + (column - 1)];
}

// The text screen as the F2 key leaves it just before the shell starts: the
// double-lined box on rows 2 to 4 with the message inside, the cursor at the
// start of row 5.
host::Frame boxScreen() {
    host::Frame f;
    auto line = std::string(1, ' ');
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

std::string rowText(const host::Frame& f, int row) {
    std::string text;
    for (int column = 0; column < host::Frame::kTextColumns; ++column) {
        text += static_cast<char>(f.cells[(row - 1) * host::Frame::kTextColumns + column].ch);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

bool sameRow(const host::Frame& a, int rowA, const host::Frame& b, int rowB) {
    for (int column = 0; column < host::Frame::kTextColumns; ++column) {
        const host::Cell& x = a.cells[(rowA - 1) * host::Frame::kTextColumns + column];
        const host::Cell& y = b.cells[(rowB - 1) * host::Frame::kTextColumns + column];
        if (x.ch != y.ch || x.attribute != y.attribute) return false;
    }
    return true;
}

// --- The terminal on its own --------------------------------------------

TEST(ShellTerminal, OutputFollowsTheGameScreenBelowTheBox) {
    host::Frame before = boxScreen();
    host::Frame screen = before;
    pc::Terminal terminal(screen);
    terminal.output("$ echo hello\r\nhello\r\n$ ");
    EXPECT_TRUE(terminal.show(screen));
    for (int row : {1, 2, 3, 4}) EXPECT_TRUE(sameRow(screen, row, before, row)) << row;
    EXPECT_EQ(rowText(screen, 5), "$ echo hello");
    EXPECT_EQ(rowText(screen, 6), "hello");
    EXPECT_EQ(cellAt(screen, 6, 1).attribute, 0x07);
    EXPECT_EQ(screen.cursorRow, 7);
    EXPECT_EQ(screen.cursorColumn, 3);
    EXPECT_FALSE(terminal.show(screen));
}

TEST(ShellTerminal, ScrollsTheBoxAwayUpward) {
    host::Frame before = boxScreen();
    host::Frame screen = before;
    pc::Terminal terminal(screen);
    // From row 5, 21 lines fill the screen and each one more scrolls it.
    for (int i = 1; i <= 22; ++i) terminal.output("line " + std::to_string(i) + "\r\n");
    terminal.show(screen);
    EXPECT_TRUE(sameRow(screen, 1, before, 3));  // the message, colours and all
    EXPECT_TRUE(sameRow(screen, 2, before, 4));
    EXPECT_EQ(rowText(screen, 3), "line 1");
    EXPECT_EQ(rowText(screen, 24), "line 22");
    EXPECT_EQ(rowText(screen, 25), "");
    for (int i = 23; i <= 30; ++i) terminal.output("line " + std::to_string(i) + "\r\n");
    terminal.show(screen);
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(rowText(screen, row).find("EXIT"), std::string::npos) << row;
    }
    EXPECT_EQ(rowText(screen, 1), "line 7");
    EXPECT_EQ(screen.cursorRow, 25);
}

TEST(ShellTerminal, ColoursBecomeTextAttributes) {
    struct Case {
        const char* sgr;
        std::uint8_t attribute;
    };
    const Case cases[] = {
        {"", 0x07},                       // the PC's grey on black where none is asked
        {"\x1b[31m", 0x04},               // ANSI red is the PC's colour 4
        {"\x1b[34;43m", 0x61},            // blue on yellow (brown)
        {"\x1b[1;32m", 0x0A},             // bold is bright
        {"\x1b[1m", 0x0F},                // bold default: white
        {"\x1b[95m", 0x0D},               // bright magenta
        {"\x1b[104m", 0x97},              // bright blue background
        {"\x1b[7m", 0x70},                // reverse video
        {"\x1b[7;31;42m", 0x42},          // reverse swaps the asked colours
        {"\x1b[38;5;9m", 0x0C},           // palette 0-15 are the 16 colours
        {"\x1b[38;5;21m", 0x01},          // (0,0,255): nearest is blue
        {"\x1b[38;5;240m", 0x08},         // grey 88: dark grey
        {"\x1b[38;2;250;250;80m", 0x0E},  // nearest is yellow
        {"\x1b[48;2;0;160;170m", 0x37},   // nearest is cyan
    };
    for (const Case& c : cases) {
        host::Frame screen = boxScreen();
        pc::Terminal terminal(screen);
        terminal.output(std::string("\x1b[H") + c.sgr + "X");
        terminal.show(screen);
        EXPECT_EQ(cellAt(screen, 1, 1).ch, 'X');
        EXPECT_EQ(int{cellAt(screen, 1, 1).attribute}, int{c.attribute})
            << testing::PrintToString(std::string(c.sgr));
    }
}

TEST(ShellTerminal, CharactersBecomeCodePage437) {
    struct Case {
        const char* utf8;
        std::uint8_t first, second;
    };
    const Case cases[] = {
        {"Az", 'A', 'z'},
        {"\u00e9\u00fc", 0x82, 0x81},  // é ü
        {"\u2500\u2588", 0xC4, 0xDB},  // ─ █
        {"\u20ac!", 0xFE, '!'},        // € has no glyph: the small block
        {"\u65e5!", 0xFE, ' '},        // a wide character, and its right half
    };
    for (const Case& c : cases) {
        host::Frame screen = boxScreen();
        pc::Terminal terminal(screen);
        terminal.output(std::string("\x1b[H") + c.utf8);
        terminal.show(screen);
        EXPECT_EQ(int{cellAt(screen, 1, 1).ch}, int{c.first}) << c.utf8;
        EXPECT_EQ(int{cellAt(screen, 1, 2).ch}, int{c.second}) << c.utf8;
    }
}

TEST(ShellTerminal, CursorFollowsTheProgram) {
    host::Frame screen = boxScreen();
    pc::Terminal terminal(screen);
    terminal.output("\x1b[10;42H\x1b[?25l");
    terminal.show(screen);
    EXPECT_EQ(screen.cursorRow, 10);
    EXPECT_EQ(screen.cursorColumn, 42);
    EXPECT_FALSE(screen.cursorVisible);
    // It answers where it stands, in the terminal's own coordinates.
    terminal.output("\x1b[6n");
    EXPECT_EQ(terminal.takeInput(), "\x1b[10;42R");
    EXPECT_EQ(terminal.takeInput(), "");
}

TEST(ShellTerminal, KeysBecomeTheBytesATerminalSends) {
    struct Case {
        const char* name;
        pc::RawKeyPress press;
        const char* bytes;
    };
    auto key = [](std::uint8_t scan, char ascii) {
        pc::RawKeyPress p;
        p.scan = scan;
        p.ascii = ascii;
        return p;
    };
    auto grey = [](std::uint8_t scan) {
        pc::RawKeyPress p;
        p.scan = scan;
        p.extended = true;
        return p;
    };
    auto with = [](pc::RawKeyPress p, bool shift, bool ctrl, bool alt) {
        p.shift = shift;
        p.ctrl = ctrl;
        p.alt = alt;
        return p;
    };
    const Case cases[] = {
        {"a", key(0x1E, 'a'), "a"},
        {"shift A", with(key(0x1E, 'A'), true, false, false), "A"},
        {"digit", key(0x04, '3'), "3"},
        {"Enter", key(0x1C, '\r'), "\r"},
        {"keypad Enter", grey(0x1C), "\r"},
        {"Backspace", key(0x0E, '\b'), "\x7f"},
        {"Tab", key(0x0F, '\t'), "\t"},
        {"Esc", key(0x01, '\x1b'), "\x1b"},
        {"Up", grey(0x48), "\x1b[A"},
        {"Down", grey(0x50), "\x1b[B"},
        {"Right", grey(0x4D), "\x1b[C"},
        {"Left", grey(0x4B), "\x1b[D"},
        {"keypad Left, Num Lock off", key(0x4B, 0), "\x1b[D"},
        {"keypad 4, Num Lock on", key(0x4B, '4'), "4"},
        {"Delete", grey(0x53), "\x1b[3~"},
        {"Ctrl-C", with(key(0x2E, '\x03'), false, true, false), "\x03"},
        {"Ctrl-A, no character", with(key(0x1E, 0), false, true, false), "\x01"},
        {"Ctrl-Z", with(key(0x2C, '\x1a'), false, true, false), "\x1a"},
        {"Ctrl-J", with(key(0x24, '\n'), false, true, false), "\n"},
        {"Ctrl-[", with(key(0x1A, '\x1b'), false, true, false), "\x1b"},
        {"Alt-x", with(key(0x2D, 0), false, false, true), "\x1bx"},
        {"Alt-shift-x", with(key(0x2D, 0), true, false, true), "\x1bX"},
        {"F12 on its own", key(0x58, 0), "\x1b[24~"},
    };
    for (const Case& c : cases) {
        host::Frame screen = boxScreen();
        pc::Terminal terminal(screen);
        terminal.key(c.press);
        EXPECT_EQ(terminal.takeInput(), c.bytes) << c.name;
    }
    // A program that asks for application cursor keys gets them.
    host::Frame screen = boxScreen();
    pc::Terminal terminal(screen);
    terminal.output("\x1b[?1h");
    terminal.key(grey(0x48));
    EXPECT_EQ(terminal.takeInput(), "\x1bOA");
}

}  // namespace
