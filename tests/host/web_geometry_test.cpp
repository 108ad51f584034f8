/*
 * Checks where the 4:3 picture lands in a view of the page. Both tests turn a mode number into a
 * picture size with screenSize() and hand it with the view to placeInPage(), which returns the
 * rectangle, a prescale for each axis and whether smoothing follows. The first test pins exact
 * results for known screens, the second checks rules that must hold over a grid of view sizes. No
 * state is shared between the calls.
 */
#include "host/web/web_geometry.h"

#include <gtest/gtest.h>

#include <tuple>

namespace host {
namespace {

struct PageCase {
    const char* what;
    Size view;  // device pixels
    int mode;
    Placement expected;
};

// Placement fields: x, y, width, height, prescaleX, prescaleY, linear.
const PageCase kCases[] = {
    {"an 800 x 600 window, header and footer given way: 640 x 480 as it is",
     {800, 536},
     12,
     {80, 28, 640, 480, 1, 1, false}},
    {"1280 x 720: once, whole, rather than 1.3 times smoothly",
     {1280, 620},
     12,
     {320, 70, 640, 480, 1, 1, false}},
    {"full HD: doubled", {1920, 1000}, 12, {320, 20, 1280, 960, 2, 2, false}},
    {"the score table in the 800 x 600 window: whole multiples nearest 4:3",
     {800, 536},
     13,
     {80, 68, 640, 400, 2, 2, false}},
    {"the text screen in full HD", {1920, 1000}, 0, {320, 100, 1280, 800, 2, 2, false}},
    {"a high-density phone: fitted down from the whole multiple above",
     {1170, 2000},
     12,
     {0, 561, 1170, 878, 2, 2, true}},
    {"a phone of 390 pixels: shrunk from the picture's own size",
     {390, 700},
     12,
     {0, 203, 390, 293, 1, 1, true}},
    {"a view where doubling leaves under three quarters of the fit",
     {1900, 1300},
     12,
     {83, 0, 1733, 1300, 3, 3, true}},
};

TEST(WebGeometry, PlacesThePictureSharp) {
    for (const PageCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // For a view of 1170 x 2000 in mode 12, the fit is 1170 wide and 877.5, rounded to 878,
        // high, with (2000 - 878) / 2 = 561 rows above it.
        const Placement p = placeInPage(c.view, screenSize(c.mode));
        const Placement& e = c.expected;
        EXPECT_EQ(p.x, e.x);
        EXPECT_EQ(p.y, e.y);
        EXPECT_EQ(p.width, e.width);
        EXPECT_EQ(p.height, e.height);
        EXPECT_EQ(p.prescaleX, e.prescaleX);
        EXPECT_EQ(p.prescaleY, e.prescaleY);
        EXPECT_EQ(p.linear, e.linear);
    }
}

// Over a sweep of view sizes: the picture stays in the view; whole multiples
// are shown as they are; a fitted picture is shrunk, never enlarged, from
// the whole multiples just above it.
TEST(WebGeometry, NeverEnlargesSmoothly) {
    for (int mode : {12, 13, 0}) {
        const Size picture = screenSize(mode);
        // Both steps are odd, so even and odd sizes alternate and margins that don't halve evenly
        // are met too.
        for (int w = 200; w <= 2600; w += 37) {
            for (int h = 150; h <= 1700; h += 41) {
                const Placement p = placeInPage({w, h}, picture);
                ASSERT_GE(p.x, 0);
                ASSERT_GE(p.y, 0);
                ASSERT_LE(p.x + p.width, w);
                ASSERT_LE(p.y + p.height, h);
                if (!p.linear) {
                    ASSERT_EQ(p.width, picture.width * p.prescaleX) << w << "x" << h;
                    ASSERT_EQ(p.height, picture.height * p.prescaleY) << w << "x" << h;
                    continue;
                }
                // Rounding to whole pixels bends the 4:3 shape a little: 390 x 293 gives 1170
                // against 1172, well inside the tolerance.
                ASSERT_NEAR(p.width * 3.0, p.height * 4.0, 4.0) << w << "x" << h;
                // Each axis is judged alone, since mode 13 needs different multiples across and
                // down.
                for (auto [placed, length, scale] :
                     {std::tuple{p.width, picture.width, p.prescaleX},
                      std::tuple{p.height, picture.height, p.prescaleY}}) {
                    if (placed <= length) {
                        ASSERT_EQ(scale, 1) << w << "x" << h;
                    } else {
                        // With the next line this asks for the smallest multiple that covers the
                        // placed length: for 1170 from 640, 1280 is enough and 640 is not.
                        ASSERT_GE(length * scale, placed) << w << "x" << h;
                        ASSERT_LT(length * (scale - 1), placed) << w << "x" << h;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace host
