/*
 * Pins the drawing calls down pixel by pixel: rounding, clipping, line styles, ellipses, fills,
 * image copies, error numbers and machine time. A test draws through the pc functions and reads
 * the shared frame back with pixelAt, countColour or extentOf. Counting a colour over the whole
 * screen as well as inside the expected shape shows that nothing was drawn elsewhere. errorOf
 * turns a call's failure into its number, with 0 for success. Since drawings pile up on one
 * screen, loops over cases clear it or paint over it between rounds.
 */
#include "platform/draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "platform/costs.h"
#include "screen_testing.h"

namespace {

using screen_testing::countColour;
using screen_testing::errorOf;
using screen_testing::ScreenTest;

constexpr double kPi = std::numbers::pi;
const auto kNone = std::nullopt;

// Tests start in mode 12, with x from 0 to 639, y from 0 to 479 and colours 0 to 15. Those that
// need another mode switch to it themselves.
class DrawTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        pc::setScreenMode(12);
    }
};

// A busy picture: every colour, changing from pixel to pixel.
void paintPattern(int x1, int y1, int x2, int y2, int colours) {
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            // Along row y the colour number grows by 7 + y a pixel, so neighbouring rows run
            // differently and an image read back with a wrong row length does not match.
            // CapturedImagesDrawBackUnchanged repeats this formula, so the two must change
            // together.
            pc::setPixel(x, y, static_cast<std::int16_t>((x * 7 + y * 3 + x * y) % colours));
        }
    }
}

TEST_F(DrawTest, SetPixelRoundsHalvesToEven) {
    const struct {
        double x, y;
        int px, py;
    } cases[] = {{10.5, 20.5, 10, 20}, {11.5, 21.5, 12, 22}, {3.49, 3.51, 3, 4}, {-0.5, 0, 0, 0}};
    for (const auto& c : cases) {
        pc::clearScreen();
        pc::setPixel(c.x, c.y, 9);
        EXPECT_EQ(pc::pixelAt(c.px, c.py), 9) << c.x << "," << c.y;
        // Exactly one pixel in the whole picture, so a half does not light both of its neighbours.
        EXPECT_EQ(countColour(9), 1);
    }
}

TEST_F(DrawTest, PixelsOffTheScreenAreIgnored) {
    const struct {
        double x, y;
    } cases[] = {{0, 483}, {0, 480}, {-1, 0}, {640, 0}, {-0.6, 5}, {639.5, 0}};
    // Rounding comes before the screen test: -0.6 becomes -1 and 639.5 becomes the even 640, both
    // just outside, while -0.5 in the test above becomes 0 and is drawn.
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { pc::setPixel(c.x, c.y, 15); }), 0);
    }
    EXPECT_EQ(countColour(0), 640 * 480);
    // Beyond the PC's 16-bit coordinates a number no longer fits.
    EXPECT_EQ(errorOf([] { pc::setPixel(40000, 0, 15); }), 6);
    // Not a number has no 16-bit value either, so it gives the same overflow error as 40000.
    EXPECT_EQ(errorOf([] { pc::setPixel(std::nan(""), 0, 15); }), 6);
}

TEST_F(DrawTest, ColourNumbersUseTheirLowByte) {
    // In mode 12 the low byte is then capped at 15, not masked: 16 shows as 15, where masking
    // would give 0, and 259 has the low byte 3 and shows as 3. Mode 13 shows the byte as it is, so
    // 300 gives 44 and -1 gives 255.
    const struct {
        std::int16_t mode;
        std::int16_t colour;
        int shown;
    } cases[] = {{12, 25, 15}, {12, 15, 15}, {12, 16, 15},  {12, 259, 3},
                 {12, -1, 15}, {13, 25, 25}, {13, 300, 44}, {13, -1, 255}};
    for (const auto& c : cases) {
        pc::setScreenMode(c.mode);
        pc::setPixel(4, 4, c.colour);
        EXPECT_EQ(pc::pixelAt(4, 4), c.shown) << c.mode << " " << c.colour;
    }
}

TEST_F(DrawTest, SetPixelWithoutColourUsesTheTextColour) {
    pc::setTextColor(13);
    pc::setPixel(1, 1);
    EXPECT_EQ(pc::pixelAt(1, 1), 13);
}

TEST_F(DrawTest, NothingDrawsInTextMode) {
    pc::ImageBuffer image(100);
    // Taken while graphics are still on, so that drawImage below fails because of the text mode. A
    // buffer that was never filled gives error 5 too and would hide the difference.
    pc::captureImage(0, 0, 3, 3, image);
    pc::setScreenMode(0);
    const std::function<void()> calls[] = {
        [] { pc::setPixel(1, 1, 1); },
        [] { pc::setPixel(1, 1); },
        [] { pc::drawLine(0, 0, 5, 5, 1); },
        [] { pc::drawBox(0, 0, 5, 5, 1); },
        [] { pc::fillBox(0, 0, 5, 5, 1); },
        [] { pc::drawCircle(10, 10, 5, 1); },
        [] { pc::floodFill(10, 10, 1, 2); },
        [&] { pc::captureImage(0, 0, 3, 3, image); },
        [&] { pc::drawImage(0, 0, image, pc::Combine::Replace); },
    };
    for (const auto& call : calls) EXPECT_EQ(errorOf(call), 5);
    // Without a graphics screen there is no pixel to read, and pixelAt answers -1 as it does off
    // the screen.
    EXPECT_EQ(pc::pixelAt(1, 1), -1);
}

TEST_F(DrawTest, LineStylesAreWalkedFromTheLeftEnd) {
    const struct {
        std::uint16_t style;
        bool reversed;
    } cases[] = {{21395, false}, {21395, true}, {16448, false}, {16448, true}, {0x8001, true}};
    for (const auto& c : cases) {
        pc::fillBox(0, 0, 639, 479, 3);  // a 0 bit leaves what is there
        if (c.reversed) {
            pc::drawLine(131, 50, 100, 50, 14, c.style);
        } else {
            pc::drawLine(100, 50, 131, 50, 14, c.style);
        }
        for (int k = 0; k < 32; ++k) {
            // Bit 15 belongs to the leftmost pixel and the style starts again after 16. For 0x8001
            // that lights k = 0, 15, 16 and 31, whichever end the call names first.
            const bool on = (c.style >> (15 - k % 16)) & 1;
            EXPECT_EQ(pc::pixelAt(100 + k, 50), on ? 14 : 3) << c.style << " pixel " << k;
        }
        // The 32 pixels hold the style exactly twice: 21395 has eight bits set, so 16 pixels are
        // lit.
        EXPECT_EQ(countColour(14), 32 * std::popcount(c.style) / 16);
    }
    // The game's two styles as the game sees them: 21395 leaves the first
    // pixel and plots the second; 16448 plots the second and the tenth.
    pc::clearScreen();
    pc::drawLine(0, 0, 15, 0, 1, 21395);
    EXPECT_EQ(pc::pixelAt(0, 0), 0);
    EXPECT_EQ(pc::pixelAt(1, 0), 1);
    pc::drawLine(0, 1, 15, 1, 1, 16448);
    EXPECT_EQ(countColour(1, 0, 1, 15, 1), 2);
    EXPECT_EQ(pc::pixelAt(1, 1), 1);
    EXPECT_EQ(pc::pixelAt(9, 1), 1);
}

TEST_F(DrawTest, StyleStartsAtTheEndWithTheSmallerXEvenWhenSteep) {
    // From (40, 130) up to (50, 100): the walk starts at the bottom end.
    pc::drawLine(50, 100, 40, 130, 14, 0x4000);  // only the second pixel
    EXPECT_EQ(countColour(14), 2);               // pixels 1 and 17 of 31
    // The walk goes up from y = 130, so its second pixel is at y = 129 and the next lit one at y =
    // 113. A walk from the top would have lit y = 101 instead.
    EXPECT_EQ(pc::pixelAt(40, 129), 14);
}

TEST_F(DrawTest, ClippingKeepsTheStylePhase) {
    // The style is counted from x = -5 although that pixel is cut off. The next one is 16 further
    // on, at x = 11, and the one after it would be at 27, past the end of the line.
    pc::drawLine(-5, 10, 26, 10, 14, 0x8000);  // the first pixel of every 16
    EXPECT_EQ(countColour(14), 1);
    EXPECT_EQ(pc::pixelAt(11, 10), 14);
    // Both ends still fit in 16 bits, so this is clipped to the screen's width and raises no
    // overflow.
    pc::drawLine(-30000, 20, 30000, 20, 12);
    EXPECT_EQ(countColour(12), 640);
}

TEST_F(DrawTest, LinesIncludeBothEndsAndHaveNoGaps) {
    const struct {
        int x1, y1, x2, y2;
    } cases[] = {{10, 10, 60, 30},     {60, 30, 10, 10}, {5, 100, 25, 20},
                 {300, 200, 300, 250}, {7, 7, 7, 7},     {0, 479, 639, 0}};
    for (const auto& c : cases) {
        pc::clearScreen();
        pc::drawLine(c.x1, c.y1, c.x2, c.y2, 10);
        EXPECT_EQ(pc::pixelAt(c.x1, c.y1), 10);
        EXPECT_EQ(pc::pixelAt(c.x2, c.y2), 10);
        // A line has one pixel for each step along its longer axis, plus the first. From (10, 10)
        // to (60, 30) that is 50 steps and 51 pixels; a line to its own start is a single pixel.
        const int steps = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
        EXPECT_EQ(countColour(10), steps + 1) << c.x1 << "," << c.y1;
    }
}

TEST_F(DrawTest, BoxesTakeTheirCornersInAnyOrder) {
    const struct {
        int x1, y1, x2, y2;
    } corners[] = {
        {630, 415, 632, 462}, {632, 462, 630, 415}, {632, 415, 630, 462}, {630, 462, 632, 415}};
    for (const auto& c : corners) {
        pc::clearScreen();
        pc::fillBox(c.x1, c.y1, c.x2, c.y2, 6);
        EXPECT_EQ(countColour(6), 3 * 48);
        EXPECT_EQ(countColour(6, 630, 415, 632, 462), 3 * 48);
        pc::clearScreen();
        pc::drawBox(c.x1, c.y1, c.x2, c.y2, 6);
        // Two rows of 3 and the two sides of 46 between them, so the corners count once. The next
        // line counts the whole screen and must agree, or something was drawn outside the box.
        EXPECT_EQ(countColour(6, 630, 415, 632, 462), 2 * 3 + 2 * 46);
        EXPECT_EQ(countColour(6), 2 * 3 + 2 * 46);
        EXPECT_EQ(countColour(0, 631, 416, 631, 461), 46);  // the inside
    }
    pc::clearScreen();
    pc::fillBox(-10, -10, 5, 5, 2);
    // Cut to 0 to 5 both ways, which leaves 6 x 6 pixels.
    EXPECT_EQ(countColour(2), 36);
    pc::drawBox(600, 470, 700, 500, 3);  // only the left and top edges show
    // The top edge shows from x = 600 to 639, which is 40 pixels. The left edge shows from y = 470
    // to 479, and its corner is already counted, which leaves 9.
    EXPECT_EQ(countColour(3), 40 + 9);
}

TEST_F(DrawTest, CircleArgumentsOutsideTheirRangeAreIllegal) {
    // Angles may run from 0 to a full turn. The float 6.2831855f lies slightly above two pi in
    // double precision and must still be accepted, while 6.3 is refused. Zero is legal for the
    // radius and the aspect; a radius of 40000 does not fit in 16 bits and gives the overflow
    // error.
    const struct {
        double radius;
        std::optional<double> start, end, aspect;
        int error;
    } cases[] = {
        {-1, kNone, kNone, kNone, 5}, {0, kNone, kNone, kNone, 0}, {10, 7.0, kNone, kNone, 5},
        {10, kNone, 6.3, kNone, 5},   {10, -0.1, kNone, kNone, 5}, {10, 0.0, 6.2831855f, kNone, 0},
        {10, kNone, kNone, -0.5, 5},  {10, kNone, kNone, 0.0, 0},  {40000, kNone, kNone, kNone, 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { pc::drawCircle(100, 100, c.radius, 7, c.start, c.end, c.aspect); }),
                  c.error)
            << c.radius;
    }
}

// Starts inside out, so the first pixel found sets all four edges. If the colour is not found,
// left stays greater than right.
struct Extent {
    int left = 1 << 20, right = -(1 << 20), top = 1 << 20, bottom = -(1 << 20);
};

// Where colour c shows within the square of half-size `reach` around (cx, cy).
Extent extentOf(int colour, int cx = 320, int cy = 240, int reach = 160) {
    const host::Frame& f = pc::frame();
    Extent e;
    // The square is cut to the frame before any pixel is read, because the row pointer below has
    // no bounds check of its own.
    for (int y = std::max(cy - reach, 0); y <= std::min(cy + reach, f.height - 1); ++y) {
        const std::uint8_t* row = f.pixels.data() + static_cast<std::size_t>(y) * f.width;
        for (int x = std::max(cx - reach, 0); x <= std::min(cx + reach, f.width - 1); ++x) {
            if (row[x] != colour) continue;
            e.left = std::min(e.left, x);
            e.right = std::max(e.right, x);
            e.top = std::min(e.top, y);
            e.bottom = std::max(e.bottom, y);
        }
    }
    return e;
}

// Looks at the whole frame, so comparing it with countColour over one rectangle tells whether the
// colour got out of that rectangle.
int countOnScreen(int colour) {
    const auto& p = pc::frame().pixels;
    return static_cast<int>(std::count(p.begin(), p.end(), static_cast<std::uint8_t>(colour)));
}

TEST_F(DrawTest, AspectSetsTheVerticalToHorizontalRatio) {
    // The radius is the longer half axis. Up to an aspect of 1 it is the half width and the height
    // shrinks: 37 at 0.1 gives 3.7, drawn as 4. Above 1 it is the half height and the width is
    // divided: 22 at 1.1 gives 20. The radius 10.5 rounds to the even 10.
    const struct {
        double radius;
        std::optional<double> aspect;
        int halfWidth, halfHeight;
    } cases[] = {
        {40, kNone, 40, 40}, {40, 1.0, 40, 40}, {40, 0.5, 40, 20},     {40, 2.0, 20, 40},
        {72, 0.5, 72, 36},   {37, 0.1, 37, 4},  {22, 1.1, 20, 22},     {3, 4.0, 1, 3},
        {2, 0.21, 2, 0},     {0, kNone, 0, 0},  {10.5, kNone, 10, 10},
    };
    for (const auto& c : cases) {
        pc::clearScreen();
        pc::drawCircle(320, 240, c.radius, 7, kNone, kNone, c.aspect);
        const Extent e = extentOf(7);
        EXPECT_EQ(e.left, 320 - c.halfWidth) << c.radius << " " << c.aspect.value_or(-1);
        EXPECT_EQ(e.right, 320 + c.halfWidth) << c.radius << " " << c.aspect.value_or(-1);
        EXPECT_EQ(e.top, 240 - c.halfHeight) << c.radius << " " << c.aspect.value_or(-1);
        EXPECT_EQ(e.bottom, 240 + c.halfHeight) << c.radius << " " << c.aspect.value_or(-1);
    }
}

TEST_F(DrawTest, CirclePixelsLieOnTheCircle) {
    for (int r : {1, 5, 22, 72, 150}) {
        pc::clearScreen();
        pc::drawCircle(320, 240, r, 7);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (pc::pixelAt(x, y) != 7) continue;
                // Only pixels that were drawn are measured, so a gap in the outline passes here;
                // the fill test below is the one that notices gaps.
                ASSERT_LT(std::abs(std::hypot(x - 320, y - 240) - r), 1.0) << r;
            }
        }
    }
}

// Every ellipse shape the game draws must hold a fill started at its centre.
TEST_F(DrawTest, FillsInsideEveryEllipseShapeStayInside) {
    const double aspects[] = {0.1, 0.12, 0.2, 0.21, 0.23, 0.3, 0.4, 0.5,
                              0.8, 1.0,  1.1, 1.5,  2.0,  3.0, 4.0, 7.0};
    const int radii[] = {2, 3, 4, 5, 6, 7, 9, 11, 14, 17, 20, 30, 40, 50, 60, 70, 80, 90};
    for (int radius : radii) {
        for (double aspect : aspects) {
            pc::drawCircle(320, 240, radius, 7, kNone, kNone, aspect);
            // Neither half axis is longer than the radius, so one pixel more is enough to find the
            // outline and keeps the 288 shapes quick to scan.
            const Extent e = extentOf(7, 320, 240, radius + 1);
            pc::floodFill(320, 240, 15, 7);
            // A fill that got out would have run all round the outline.
            const int l = e.left - 1, r = e.right + 1, t = e.top - 1, b = e.bottom + 1;
            const int outside = countColour(15, l, t, r, t) + countColour(15, l, b, r, b) +
                                countColour(15, l, t, l, b) + countColour(15, r, t, r, b);
            ASSERT_EQ(outside, 0) << radius << " " << aspect;
            // An outline less than three pixels wide or high has no inside. Radius 2 at aspect 0.1
            // is flat, so its centre is border and the fill paints nothing.
            if (e.bottom - e.top >= 2 && e.right - e.left >= 2) {
                ASSERT_GT(countColour(15, e.left, e.top, e.right, e.bottom), 0)
                    << radius << " " << aspect;
            }
            // Blackens the ellipse and the ring around it, which is all that can be coloured once
            // the check for escapes has passed. The next shape then starts on an empty screen.
            pc::fillBox(l, t, r, b, 0);
        }
    }
    // The containment rings: an outline at 72, 0.5.
    pc::clearScreen();
    pc::drawCircle(545, 155, 72, 11, kNone, kNone, 0.5);
    pc::floodFill(545, 155, 15, 11);
    // The outline reaches from 545 - 72 to 545 + 72 across and from 155 - 36 to 155 + 36 down.
    // Equal counts mean that no filled pixel lies outside that rectangle.
    EXPECT_EQ(countOnScreen(15), countColour(15, 473, 119, 617, 191));
    // An ellipse covers about pi times its two half axes. With 70, 34 and 3 for pi the bound is
    // 7140, a little under the true area, so a fill that stopped early fails.
    EXPECT_GT(countOnScreen(15), 70 * 34 * 3);
}

TEST_F(DrawTest, ArcsRunCounterClockwiseFromStartToEnd) {
    // Angles are in radians with y growing downwards on the screen, so the arc from 0 to a quarter
    // turn lies up and to the right, where dy is negative. A start greater than the end runs on
    // through 0. A sign of 0 makes the product 0 and so switches off the check for that axis.
    const struct {
        double start, end;
        int dxSign, dySign;  // every pixel has dx * dxSign >= 0 and dy * dySign >= 0
        int onX, onY;        // two pixels that must be drawn (offsets, y down)
        int on2X, on2Y;
    } cases[] = {
        {0, kPi / 2, 1, -1, 30, 0, 0, -30},           // upper right
        {3 * kPi / 2, kPi / 2, 1, 0, 0, 30, 0, -30},  // through 0: the right half
        {kPi, 2 * kPi, 0, 1, -30, 0, 30, 0},          // the lower half
        {kPi / 2, kPi, -1, -1, 0, -30, -30, 0},       // upper left
    };
    for (const auto& c : cases) {
        pc::clearScreen();
        pc::drawCircle(200, 200, 30, 14, c.start, c.end);
        EXPECT_EQ(pc::pixelAt(200 + c.onX, 200 + c.onY), 14) << c.start << "-" << c.end;
        EXPECT_EQ(pc::pixelAt(200 + c.on2X, 200 + c.on2Y), 14) << c.start << "-" << c.end;
        for (int y = 160; y <= 240; ++y) {
            for (int x = 160; x <= 240; ++x) {
                if (pc::pixelAt(x, y) != 14) continue;
                ASSERT_GE((x - 200) * c.dxSign, 0) << c.start << "-" << c.end;
                ASSERT_GE((y - 200) * c.dySign, 0) << c.start << "-" << c.end;
            }
        }
    }
}

// A box with a white band across its middle: a run that was all fill colour
// seeds nothing, so the fill stops there; one black pixel in the band lets
// it through.
TEST_F(DrawTest, ARunThatChangedNothingSeedsNothing) {
    for (bool gap : {false, true}) {
        pc::clearScreen();
        pc::drawBox(100, 100, 200, 150, 7);
        // The band reaches from wall to wall in the fill colour, which is not the border colour 7.
        // What stops the fill here is therefore the lack of change and not a border.
        pc::drawLine(101, 130, 199, 130, 15);
        if (gap) pc::setPixel(150, 130, 0);
        pc::floodFill(150, 110, 15, 7);
        EXPECT_EQ(pc::pixelAt(150, 101), 15);
        EXPECT_EQ(pc::pixelAt(150, 140), gap ? 15 : 0) << gap;
        EXPECT_EQ(countColour(15, 0, 0, 639, 99), 0);
        EXPECT_EQ(countColour(15, 0, 151, 639, 479), 0);
    }
}

TEST_F(DrawTest, FloodFillPaintsOverAllButTheBorder) {
    pc::drawBox(10, 10, 60, 40, 7);
    pc::fillBox(20, 15, 30, 35, 4);  // another colour inside: painted over
    pc::drawBox(40, 15, 50, 35, 7);  // border colour inside: kept out
    pc::floodFill(15, 15, 2, 7);
    EXPECT_EQ(countColour(4), 0);
    // The inside of the outer box is 49 x 29 pixels. The small box with its outline takes 11 x 21
    // of them, and the block of colour 4 takes none because it was painted over.
    EXPECT_EQ(countColour(2), 49 * 29 - 11 * 21);
    EXPECT_EQ(countColour(0, 41, 16, 49, 34), 9 * 19);

    pc::clearScreen();  // fill colour and border the same: a disc
    pc::drawCircle(300, 5, 3, 14);
    pc::floodFill(300, 5, 14, 14);
    EXPECT_EQ(pc::pixelAt(300, 5), 14);
    // The count within the circle's own square equals the count on the whole screen, so the
    // outline holds the fill even though both have one colour.
    EXPECT_EQ(countColour(14), countColour(14, 297, 2, 303, 8));
    EXPECT_GT(countColour(14), 20);
}

TEST_F(DrawTest, FloodFillFromABorderPixelOrOffTheScreenDoesNothing) {
    pc::drawBox(10, 10, 20, 20, 7);
    // Starts on the left edge of the box; the next two start left of the screen and one row below
    // it. None of them may paint a pixel or raise an error.
    pc::floodFill(10, 15, 3, 7);
    pc::floodFill(-1, 15, 3, 7);
    pc::floodFill(5, 480, 3, 7);
    EXPECT_EQ(countColour(3), 0);
    pc::floodFill(0, 0, 3, 7);  // the rest of the screen
    // The box is 11 x 11 pixels: 40 of outline, which stops the fill, and 81 inside, which it
    // cannot reach.
    EXPECT_EQ(countColour(3), 640 * 480 - 40 - 81);
}

TEST_F(DrawTest, CapturedImagesDrawBackUnchanged) {
    // Several targets end flush with the screen, such as 627 + 13 = 640 in mode 12 and 313 + 7 =
    // 320 in mode 13, so an image that just fits is tested as well as one with room around it.
    const struct {
        std::int16_t mode;
        int w, h;
        std::size_t words;
        int toX, toY;
    } cases[] = {
        {12, 181, 66, 3100, 5, 75}, {12, 136, 66, 3100, 480, 130}, {12, 180, 96, 4500, 0, 384},
        {12, 13, 5, 100, 627, 3},   {12, 1, 1, 4, 0, 0},           {13, 100, 40, 2002, 220, 160},
        {13, 7, 3, 13, 313, 197},
    };
    for (const auto& c : cases) {
        pc::setScreenMode(c.mode);
        const int colours = c.mode == 12 ? 16 : 256;
        paintPattern(3, 7, 3 + c.w - 1, 7 + c.h - 1, colours);
        pc::ImageBuffer image(c.words);
        pc::captureImage(3 + c.w - 1, 7, 3, 7 + c.h - 1, image);  // corners in any order
        pc::clearScreen();
        pc::fillBox(0, 0, 639, 479, 1);
        pc::drawImage(c.toX, c.toY, image, pc::Combine::Replace);
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                // The pattern was painted from (3, 7) on, so the expected colour comes from the
                // place a pixel was captured at and not from where it is drawn now.
                ASSERT_EQ(pc::pixelAt(c.toX + x, c.toY + y),
                          ((3 + x) * 7 + (7 + y) * 3 + (3 + x) * (7 + y)) % colours)
                    << c.w << "x" << c.h << " at " << x << "," << y;
            }
        }
        // Nothing around the rectangle was touched.
        for (int x = c.toX - 1; x <= c.toX + c.w; ++x) {
            for (int y : {c.toY - 1, c.toY + c.h}) {
                const int p = pc::pixelAt(x, y);
                // The neighbour keeps the background colour 1, or is -1 where the image touches
                // the edge and there is no neighbour.
                ASSERT_TRUE(p == 1 || p == -1) << c.w << "x" << c.h << " at " << x << "," << y;
            }
        }
        for (int y = c.toY; y < c.toY + c.h; ++y) {
            for (int x : {c.toX - 1, c.toX + c.w}) {
                const int p = pc::pixelAt(x, y);
                ASSERT_TRUE(p == 1 || p == -1) << c.w << "x" << c.h << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(DrawTest, ABufferTooSmallForTheRectangleIsIllegal) {
    // The limits match a four-byte header followed by rows. In mode 12 a row takes four planes of
    // width / 8 bytes, rounded up: 184 x 66 needs 4 + 23 * 4 * 66 = 6076 of the 6200 bytes, and
    // one more column makes it 6340. In mode 13 a pixel is a byte, so 100 x 40 needs 4004 bytes,
    // exactly 2002 words.
    const struct {
        std::int16_t mode;
        int w, h;
        std::size_t words;
        bool fits;
    } cases[] = {
        {12, 181, 66, 3100, true}, {12, 184, 66, 3100, true},  {12, 185, 66, 3100, false},
        {12, 180, 96, 4500, true}, {12, 180, 96, 3100, false}, {13, 181, 66, 3100, false},
        {13, 100, 40, 2002, true}, {13, 100, 40, 2001, false},
    };
    for (const auto& c : cases) {
        pc::setScreenMode(c.mode);
        pc::ImageBuffer image(c.words);
        EXPECT_EQ(errorOf([&] { pc::captureImage(0, 0, c.w - 1, c.h - 1, image); }), c.fits ? 0 : 5)
            << c.mode << " " << c.w << "x" << c.h << " in " << c.words;
    }
}

TEST_F(DrawTest, ImagesMustLieWhollyOnTheScreen) {
    pc::ImageBuffer image(3100);
    pc::captureImage(0, 0, 135, 65, image);
    // The image is 136 x 66, so 504 and 414 are the last corner that fits. Unlike boxes and lines,
    // an image is refused and not clipped. The corner is rounded first, which is why -0.4 is
    // accepted.
    const struct {
        double x, y;
        int error;
    } cases[] = {{0, 0, 0},  {504, 414, 0}, {505, 414, 5}, {504, 415, 5},
                 {-1, 0, 5}, {0, -1, 5},    {-0.4, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { pc::drawImage(c.x, c.y, image, pc::Combine::Xor); }), c.error)
            << c.x << "," << c.y;
    }
    EXPECT_EQ(errorOf([&] { pc::captureImage(600, 0, 640, 10, image); }), 5);
    pc::ImageBuffer never(3100);
    EXPECT_EQ(errorOf([&] { pc::drawImage(0, 0, never, pc::Combine::Replace); }), 5);
    pc::ImageBuffer bogus(10);
    // With 100 in each of its first two words the buffer promises more picture than ten words can
    // hold, so the draw must be refused before it reads past the end.
    bogus.words[0] = 100;
    bogus.words[1] = 100;
    EXPECT_EQ(errorOf([&] { pc::drawImage(0, 0, bogus, pc::Combine::Replace); }), 5);
}

TEST_F(DrawTest, CombineModesWorkOnColourNumbersBitByBit) {
    // The image: column i in colour i. The screen: row j in colour j.
    for (int i = 0; i < 16; ++i) pc::drawLine(i, 0, i, 15, static_cast<std::int16_t>(i));
    pc::ImageBuffer image(200);
    pc::captureImage(0, 0, 15, 15, image);
    const struct {
        pc::Combine mode;
        int (*result)(int screen, int image);
    } cases[] = {
        {pc::Combine::Replace, [](int, int i) { return i; }},
        {pc::Combine::And, [](int s, int i) { return s & i; }},
        {pc::Combine::Xor, [](int s, int i) { return s ^ i; }},
        {pc::Combine::Or, [](int s, int i) { return s | i; }},
        {pc::Combine::InvertedReplace, [](int, int i) { return i ^ 15; }},
    };
    for (const auto& c : cases) {
        // Painted anew for each mode, because the draw before it changed the screen. Sixteen rows
        // by sixteen columns cover all 256 pairs of screen and image colour.
        for (int j = 0; j < 16; ++j)
            pc::drawLine(100, 50 + j, 115, 50 + j, static_cast<std::int16_t>(j));
        pc::drawImage(100, 50, image, c.mode);
        for (int j = 0; j < 16; ++j) {
            for (int i = 0; i < 16; ++i) {
                ASSERT_EQ(pc::pixelAt(100 + i, 50 + j), c.result(j, i))
                    << static_cast<int>(c.mode) << " screen " << j << " image " << i;
            }
        }
    }
}

TEST_F(DrawTest, ExclusiveOrTwiceRestoresAndAndOnBlackStaysBlack) {
    paintPattern(0, 0, 135, 65, 16);
    pc::ImageBuffer ship(3100);
    pc::captureImage(0, 0, 135, 65, ship);
    paintPattern(200, 203, 400, 300, 16);
    const std::vector<std::uint8_t> before = pc::frame().pixels;
    pc::drawImage(251, 210, ship, pc::Combine::Xor);
    // Shows that the first draw did change the picture; otherwise the comparison after the second
    // would hold for a call that does nothing.
    EXPECT_NE(pc::frame().pixels, before);
    pc::drawImage(251, 210, ship, pc::Combine::Xor);
    EXPECT_EQ(pc::frame().pixels, before);

    // This part of the screen lies clear of both patterns and is black, and 0 and any colour is 0.
    pc::drawImage(400, 400, ship, pc::Combine::And);
    EXPECT_EQ(countColour(0, 400, 400, 535, 465), 136 * 66);
}

// On every cost model the machine is given, and scaled by --speed.
TEST_F(DrawTest, EveryCallChargesItsStepAndItsPixels) {
    const struct {
        const pc::cost::Model* model;
        int speed;
    } machines[] = {{&pc::cost::kFirstEstimate, 100},
                    {&pc::cost::kReference, 100},
                    {&pc::cost::kReference, 200}};
    for (const auto& machine : machines) {
        SCOPED_TRACE(std::string(machine.model->machine) + " at " + std::to_string(machine.speed));
        pc::resetMachine(host, {.speedPercent = machine.speed, .costs = *machine.model});
        pc::setScreenMode(12);
        const pc::cost::Model& m = *machine.model;
        // The step and the pixels are scaled one by one and then added, as in the cases below.
        // Scaling their sum could differ by a nanosecond, because each division drops its
        // remainder.
        const auto at = [&](pc::Nanos reference) { return reference * 100 / machine.speed; };
        const pc::Nanos kStep = m.step, kPixel = m.pixel, kBlockPixel = m.blockPixel,
                        kGraphicsCell = m.graphicsCell, kTextCell = m.textCell;
        pc::ImageBuffer image(3100);
        pc::captureImage(0, 0, 9, 9, image);
        // The cases run in order on one screen. None before floodFill draws in its border colour
        // 7, so that fill covers all 640 x 480 pixels. The outline of a 10 x 10 box is 36 pixels,
        // with its corners charged once, and a circle of radius 0 is a single pixel.
        const struct {
            const char* name;
            std::function<void()> call;
            pc::Nanos cost;
        } cases[] = {
            {"setPixel", [] { pc::setPixel(5, 5, 1); }, at(kStep) + at(kPixel)},
            {"drawLine", [] { pc::drawLine(0, 0, 9, 0, 1); }, at(kStep) + at(10 * kPixel)},
            {"drawBox", [] { pc::drawBox(0, 0, 9, 9, 1); }, at(kStep) + at(36 * kPixel)},
            {"fillBox", [] { pc::fillBox(0, 0, 9, 9, 1); }, at(kStep) + at(100 * kBlockPixel)},
            {"floodFill", [] { pc::floodFill(0, 0, 2, 7); },
             at(kStep) + at(640 * 480 * kBlockPixel)},
            {"captureImage", [&] { pc::captureImage(0, 0, 9, 9, image); },
             at(kStep) + at(100 * kBlockPixel)},
            {"drawImage", [&] { pc::drawImage(0, 0, image, pc::Combine::Or); },
             at(kStep) + at(100 * kBlockPixel)},
            {"printText", [] { pc::printText("AB", pc::Ending::None); },
             at(kStep) + at(2 * kGraphicsCell)},
            {"drawCircle", [] { pc::drawCircle(100, 100, 0, 1); }, at(kStep) + at(kPixel)},
        };
        for (const auto& c : cases) {
            const pc::Nanos before = pc::machineTime();
            c.call();
            EXPECT_EQ(pc::machineTime() - before, c.cost) << c.name;
        }
        // The same two letters are charged by the text cell here, where the graphics screen
        // charged them by the graphics cell.
        pc::setScreenMode(0);
        const pc::Nanos before = pc::machineTime();
        pc::printText("AB", pc::Ending::None);
        EXPECT_EQ(pc::machineTime() - before, at(kStep) + at(2 * kTextCell));
    }
}

}  // namespace
