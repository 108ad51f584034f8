#include "platform/shell_line.h"

#include <string>

#include "platform/costs.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/screen.h"

namespace pc {

namespace {

constexpr std::uint8_t kEnter = 0x1C;
constexpr std::uint8_t kBackspace = 0x0E;
constexpr std::uint8_t kEscape = 0x01;
// A line holds what fits after the prompt on one row of the text screen.
constexpr std::size_t kLineLength = 80 - kLinePrompt.size() - 1;

bool isExit(const std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    std::string word = line.substr(first, line.find_last_not_of(' ') - first + 1);
    for (char& c : word)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return word == "EXIT";
}

void showCursor() {
    frame().cursorVisible = true;
    touchFrame();
}

// Takes away the last character typed.
void eraseLast(std::string& line) {
    if (line.empty()) return;
    line.pop_back();
    const std::int16_t row = cursorRow();
    const auto column = static_cast<std::int16_t>(cursorColumn() - 1);
    locateCursor(row, column);
    printText(" ", Ending::None);
    locateCursor(row, column);
    showCursor();
}

}  // namespace

void runLineShell(std::string_view message) {
    enter(cost::step());
    RawKeys keys;
    setTextColor(7, 0);
    printText(message);
    std::string line;
    printText(kLinePrompt, Ending::None);
    showCursor();
    for (;;) {
        RawKeyPress press;
        // A wait with no deadline ends on a key; a headless run whose script
        // has run out ends there.
        while (!takeRawKeyPress(press)) waitUntil(host::kNever, true);
        if (press.scan == kEnter && !press.alt) {
            printText("");
            if (isExit(line)) return;
            // Anything else is answered with the message again.
            if (line.find_first_not_of(' ') != std::string::npos) printText(message);
            line.clear();
            printText(kLinePrompt, Ending::None);
        } else if (press.scan == kBackspace) {
            eraseLast(line);
        } else if (press.scan == kEscape) {
            while (!line.empty()) eraseLast(line);
        } else if (static_cast<unsigned char>(press.ascii) >= 0x20 && press.ascii != 0x7F &&
                   !press.ctrl && !press.alt && line.size() < kLineLength) {
            line += press.ascii;
            printText(std::string(1, press.ascii), Ending::None);
        }
        showCursor();
    }
}

}  // namespace pc
