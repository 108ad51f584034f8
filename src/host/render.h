#pragma once
// The one frame renderer every host uses: screen memory to RGB.
#include <cstdint>
#include <vector>

#include "host/frame.h"

namespace host {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB, row-major
};

// Mode 12 at 640 x 480, mode 13 at 320 x 200, text mode at 640 x 400 from the
// 8 x 16 font (16 foreground and 16 background colours, no blink; the cursor
// drawn when visible).
void renderFrame(const Frame& frame, Image& out);

// Keeps one rendered picture up to date as the screen changes. In the
// graphics modes only the rows whose colour numbers differ from the last
// update are converted again (a game screen changes a few rows at a time);
// a change of mode, and the text mode, render the whole picture.
class FrameRenderer {
  public:
    struct Rows {
        int first = 0;
        int count = 0;  // 0: the picture is as it was
    };
    // Brings image() up to `frame`; returns the rows of it that changed.
    Rows update(const Frame& frame);
    const Image& image() const { return image_; }

  private:
    Image image_;
    std::vector<std::uint8_t> shown_;  // the colour numbers image_ was made from
    int mode_ = -1;
    bool valid_ = false;
};

// The VGA card's default palette as 0xRRGGBB: colours 0-15 of every mode and
// the 256 of the 320 x 200 mode.
std::uint32_t vgaPaletteRgb(int colour);

}  // namespace host
