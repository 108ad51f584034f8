#pragma once
// The terminal the command shell runs in: a terminal emulator (libvterm) of
// 25 rows of 80 columns whose picture is the text screen. It starts with the
// text screen as the game left it, so the shell's output follows the game's
// message and scrolls it away like any other line.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/frame.h"
#include "platform/keyboard.h"

struct VTerm;
struct VTermScreen;

namespace pc {

class Terminal {
  public:
    static constexpr int kRows = host::Frame::kTextRows;
    static constexpr int kColumns = host::Frame::kTextColumns;

    // What a terminal of this kind calls itself to the programs in it.
    // libvterm speaks xterm's control sequences and sends xterm's key
    // sequences, and the "xterm" description is on every system with a
    // terminfo database; "vt100" would cost the programs their colours and
    // function keys. 256-colour and RGB requests are shown as the nearest of
    // the 16 text colours.
    static constexpr const char* kTermName = "xterm";

    // Starts with the characters, colours and cursor of `screen`'s text cells.
    explicit Terminal(const host::Frame& screen);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Bytes the program wrote to the terminal.
    void output(std::string_view bytes);

    // A key the player pressed, turned into the bytes a terminal sends.
    void key(const RawKeyPress& press);

    // Bytes for the program: the keys, and the terminal's answers to its
    // queries (cursor position, device attributes). Empties the buffer.
    std::string takeInput();

    // Copies the terminal's picture into the text cells and the cursor of
    // `screen`. Returns true when anything there changed.
    bool show(host::Frame& screen);

  private:
    friend struct TerminalCallbacks;

    std::uint8_t glyph(std::uint32_t codepoint);
    host::Cell cellAt(int row, int column);

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    std::string input_;
    bool cursorVisible_ = true;
    // The part of the picture changed since the last show(), rows and columns
    // from `dirtyTop` up to (not including) `dirtyBottom` and so on.
    int dirtyTop_ = 0, dirtyBottom_ = kRows, dirtyLeft_ = 0, dirtyRight_ = kColumns;
    std::unordered_map<std::uint32_t, std::uint8_t> glyphs_;
};

}  // namespace pc
