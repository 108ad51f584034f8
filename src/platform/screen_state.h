#pragma once
// What the screen device keeps between calls, shared by the text and the
// drawing services: the mode, the text colours and the text cursor.
#include <cstdint>

namespace pc::detail {

struct ScreenState {
    std::int16_t mode = 0;
    std::int16_t foreground = 7;  // also the default drawing colour in the graphics modes
    std::int16_t background = 0;  // mode 0 only
    int row = 1;                  // 1-based; column 81 means "just after the last column"
    int column = 1;
};

ScreenState& screenState();

// The text grid of the current mode.
int textRows();
int textColumns();

}  // namespace pc::detail
