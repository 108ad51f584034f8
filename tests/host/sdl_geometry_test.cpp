/*
 * Checks the arithmetic that puts a picture into a window, without opening one. screenSize gives
 * the picture's size for a mode, and placeScreen turns that and the window size into a rectangle,
 * whole prescale factors and a choice of linear filtering. A table pins exact placements, and a
 * sweep over many window sizes checks the rules that hold between them. The last two tests cover
 * the scale a new window gets from the usable desktop area.
 */
#include "host/sdl/sdl_geometry.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// Only mode 12 is 4:3 in its own pixels. The other two are 8:5 and have to be stretched upwards to
// look right.
TEST(SdlGeometry, ScreenSizesOfTheModes) {
    EXPECT_EQ(screenSize(12), (Size{640, 480}));
    EXPECT_EQ(screenSize(13), (Size{320, 200}));
    EXPECT_EQ(screenSize(0), (Size{640, 400}));
}

// One window and mode with the placement they must give. The mode goes through screenSize first,
// so a wrong size there shows up in these cases too.
struct PlaceCase {
    const char* what;
    Size window;
    int mode;
    bool integerScaling;
    // For mode 13 in 1920 x 1080 the height is the limit: the width is 1080 * 4 / 3 = 1440 and x
    // is (1920 - 1440) / 2 = 240. The prescale is 1440 / 320 = 4.5 and 1080 / 200 = 5.4, both
    // rounded down, giving 4 and 5.
    Placement expected;
};

// Placement fields: x, y, width, height, prescaleX, prescaleY, linear.
const PlaceCase kCases[] = {
    {"mode 12 at its own size", {640, 480}, 12, false, {0, 0, 640, 480, 1, 1, true}},
    {"mode 12 doubled", {1280, 960}, 12, false, {0, 0, 1280, 960, 2, 2, true}},
    {"mode 12, wide window: bars left and right",
     {1920, 1080},
     12,
     false,
     {240, 0, 1440, 1080, 2, 2, true}},
    {"mode 12, tall window: bars above and below",
     {800, 1000},
     12,
     false,
     {0, 200, 800, 600, 1, 1, true}},
    {"mode 13 stretched to 4:3", {640, 480}, 13, false, {0, 0, 640, 480, 2, 2, true}},
    {"mode 13, prescale stops below the target",
     {1280, 960},
     13,
     false,
     {0, 0, 1280, 960, 4, 4, true}},
    {"mode 13 full HD", {1920, 1080}, 13, false, {240, 0, 1440, 1080, 4, 5, true}},
    {"text mode stretched to 4:3", {1600, 1200}, 0, false, {0, 0, 1600, 1200, 2, 3, true}},
    {"window smaller than the picture", {400, 300}, 12, false, {0, 0, 400, 300, 1, 1, true}},
    {"odd sizes centre with the spare pixel after",
     {1001, 601},
     12,
     false,
     {100, 0, 801, 601, 1, 1, true}},
    {"integer: mode 12 at the largest whole multiple",
     {1920, 1080},
     12,
     true,
     {320, 60, 1280, 960, 2, 2, false}},
    {"integer: mode 12 exact", {640, 480}, 12, true, {0, 0, 640, 480, 1, 1, false}},
    {"integer: mode 13 nearest 4:3 in whole multiples",
     {1920, 1080},
     13,
     true,
     {320, 40, 1280, 1000, 4, 5, false}},
    {"integer: mode 13 in 640 x 480", {640, 480}, 13, true, {0, 40, 640, 400, 2, 2, false}},
    {"integer: mode 13 with 5:6 pixels exactly",
     {1600, 1200},
     13,
     true,
     {0, 0, 1600, 1200, 5, 6, false}},
    {"integer: text mode", {1600, 1200}, 0, true, {160, 200, 1280, 800, 2, 2, false}},
    {"integer: window narrower than the picture falls back to fitting",
     {600, 480},
     12,
     true,
     {0, 15, 600, 450, 1, 1, true}},
};

// With integer scaling the two factors may differ. Mode 13 in 1920 x 1080 gets 4 by 5, or 1280 x
// 1000, whose ratio of 1.28 is nearer to 4:3 than the 1.6 of equal factors. Filtering is off
// there, but comes back when not even one whole multiple fits.
TEST(SdlGeometry, PlacesThePictureAtFourThree) {
    for (const PlaceCase& c : kCases) {
        SCOPED_TRACE(c.what);
        Placement p = placeScreen(c.window, screenSize(c.mode), c.integerScaling);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
        EXPECT_EQ(p.prescaleX, c.expected.prescaleX);
        EXPECT_EQ(p.prescaleY, c.expected.prescaleY);
        EXPECT_EQ(p.linear, c.expected.linear);
    }
}

// Over a sweep of window sizes: the picture stays inside the window at 4:3,
// and the prescale is the largest whole multiple that stays within it.
TEST(SdlGeometry, PrescaleNeverExceedsTheTarget) {
    for (int mode : {12, 13, 0}) {
        Size picture = screenSize(mode);
        // The sweep starts at 640 x 480 because the prescale never goes below 1. In a smaller
        // window, such as the 400 x 300 case above, the prescaled picture is larger than its
        // target and the checks below would not hold.
        for (int w = 640; w <= 2600; w += 37) {
            for (int h = 480; h <= 1700; h += 41) {
                // Integer scaling stays off, as it gives up exact 4:3 for whole multiples and
                // would fail the ratio check.
                Placement p = placeScreen({w, h}, picture, false);
                ASSERT_GE(p.x, 0);
                ASSERT_GE(p.y, 0);
                ASSERT_LE(p.x + p.width, w);
                ASSERT_LE(p.y + p.height, h);
                ASSERT_LE(picture.width * p.prescaleX, p.width);
                ASSERT_LE(picture.height * p.prescaleY, p.height);
                // One step more must overshoot, which makes the factor the largest possible: a
                // width of 1440 allows 4 * 320 = 1280 but not 5 * 320 = 1600.
                ASSERT_GT(picture.width * (p.prescaleX + 1), p.width);
                ASSERT_GT(picture.height * (p.prescaleY + 1), p.height);
                // Sides are whole pixels, so the ratio is seldom exact: 801 x 601 gives 2403
                // against 2404. The tolerance of 4 is what one pixel of height amounts to.
                ASSERT_NEAR(p.width * 3.0, p.height * 4.0, 4.0) << w << "x" << h;
            }
        }
    }
}

// The scale is the largest whole multiple of 640 x 480 that fits both ways. 2560 x 1400 has the
// width for 4 but gets 2, because 3 needs a height of 1440.
TEST(SdlGeometry, DefaultScaleFitsTheDesktop) {
    EXPECT_EQ(defaultScale({1920, 1050}), 2);
    EXPECT_EQ(defaultScale({1920, 1440}), 3);
    EXPECT_EQ(defaultScale({2560, 1400}), 2);
    EXPECT_EQ(defaultScale({3840, 2100}), 4);
    EXPECT_EQ(defaultScale({1024, 768}), 1);
    EXPECT_EQ(defaultScale({800, 400}), 1);  // too small for even one: still 1
}

TEST(SdlGeometry, AskedScaleIsClampedToWhatFits) {
    struct ScaleCase {
        // Zero asks for no particular scale and gives what defaultScale would. Any other number
        // here is lowered to what fits, but not below 1.
        int requested;
        Size usable;
        int scale;
    };
    const ScaleCase cases[] = {
        {0, {1920, 1050}, 2}, {1, {1920, 1050}, 1}, {2, {1920, 1050}, 2},  {3, {1920, 1050}, 2},
        {16, {1024, 768}, 1}, {4, {3840, 2100}, 4}, {16, {3840, 2100}, 4}, {2, {800, 400}, 1},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.requested);
        EXPECT_EQ(windowScale(c.requested, c.usable), c.scale);
    }
}

}  // namespace
}  // namespace host
