#pragma once
// The picture into the window's own pixels, placed as placeScreen places it:
// whole multiples, then a linear fit to 4:3, black around it. Where SDL would
// draw in software anyway this is the whole picture path: it can redraw just
// the rows a change touched, so only those go to the display.
#include <cstdint>
#include <vector>

#include "host/render.h"
#include "host/sdl/sdl_geometry.h"

namespace host {

// 32-bit 0x00RRGGBB pixels, `pitch` bytes from one row to the next.
struct PixelTarget {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
};

// A band of rows of the window: [first, first + count).
struct RowBand {
    int first = 0;
    int count = 0;
};

class WindowScaler {
  public:
    // Sets the placement of a picture of `picture` pixels in a window of
    // `window` pixels. Cheap when nothing changed; true when something did.
    bool place(Size window, Size picture, bool integerScaling);

    // Draws the whole window: the picture and the black around it.
    void drawAll(const Image& image, const PixelTarget& target) const;

    // Draws the window rows that show the picture's rows [first, first +
    // count), exactly as drawAll draws them, and returns those window rows.
    RowBand drawRows(const Image& image, int first, int count, const PixelTarget& target) const;

    const Placement& placement() const { return place_; }
    Size picture() const { return picture_; }

  private:
    // For each window column (or row) of the placed picture: the two picture
    // pixels it lies between and the weight of the second, 0..256.
    struct Tap {
        int a = 0;
        int b = 0;
        int weight = 0;
    };
    static std::vector<Tap> taps(int placed, int prescale, int picture, bool linear);
    void drawRow(const Image& image, int y, const PixelTarget& target) const;
    void drawSpan(const Image& image, int top, int bottom, const PixelTarget& target) const;

    Size window_;
    Size picture_;
    bool integerScaling_ = false;
    bool placed_ = false;
    Placement place_;
    std::vector<Tap> columns_;
    std::vector<Tap> rows_;
};

}  // namespace host
