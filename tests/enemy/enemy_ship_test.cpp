/*
 * Paints the enemy ship with drawEnemyShip and compares screen memory with expected colours,
 * bounds and the captured image. The fixture has already drawn the ship once at (500, 155),
 * captured it into game.enemyShipImage and cleared the screen to black, so a test starts with a
 * filled image and an empty screen. Some tests paint again and read the result; the redraw tests
 * only put the captured image back with drawImage. Together they pin down what the moves rely on:
 * a black border wide enough to wipe out the old picture.
 */
#include <algorithm>
#include <vector>

#include "enemy_fixture.h"

namespace enemytest {
namespace {

class EnemyShip : public EnemyFixture {};

// One pixel to probe, as an offset from the ship's reference point: dx 105, dy 0 reads (605, 155).
// The text also becomes the test's name, with everything but letters and digits turned into
// underscores, so two entries must not end up with the same name.
struct Part {
    const char* what;
    int dx, dy;  // from the reference point
    int colour;
};

class EnemyShipParts : public EnemyFixture, public ::testing::WithParamInterface<Part> {};

// The picture at (500, 155), painted on black with mode 1.
TEST_P(EnemyShipParts, ShowInTheirColours) {
    const Part& p = GetParam();
    drawEnemyShip(1);
    EXPECT_EQ(pc::pixelAt(500 + p.dx, 155 + p.dy), p.colour) << p.what;
}

INSTANTIATE_TEST_SUITE_P(
    Picture, EnemyShipParts,
    ::testing::Values(Part{"bow hull", 0, 0, 2}, Part{"yellow bow light", -11, 1, 14},
                      Part{"white bow light", -1, -7, 15}, Part{"white hull light", 60, -9, 15},
                      Part{"neck", 20, 0, 2}, Part{"neck's top left pixel", 10, -3, 3},
                      Part{"neck's bottom right pixel", 45, 2, 3},
                      Part{"second dot of the centre line", 46, 0, 1},
                      Part{"between two dots", 47, 0, 2}, Part{"tenth dot", 54, 0, 1},
                      Part{"last dot", 94, 0, 1}, Part{"main hull", 72, -4, 2},
                      Part{"red stern light", 105, 0, 4}, Part{"its grey rim", 107, 0, 8},
                      Part{"lower hull", 65, 20, 2}, Part{"lower hull light", 56, 20, 11},
                      Part{"fin", 79, 15, 2}, Part{"fin, higher up", 81, 12, 2},
                      Part{"left of the fin", 70, 12, 0}, Part{"right of the fin", 95, 12, 0}),
    [](const auto& info) { return caseName(info.param.what); });

// Every fill stays inside its outline: all that is painted lies in the ship's
// span, which leaves the capture rectangle a border of at least 4 pixels.
TEST_F(EnemyShip, StaysWithinItsSpan) {
    drawEnemyShip(1);
    // The limits start inside out, so the first painted pixel sets all four. If nothing were
    // painted, minX would stay at 640 and the checks below would fail.
    int minX = 640, maxX = -1, minY = 480, maxY = -1;
    const host::Frame& f = pc::frame();
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (f.pixels[y * 640 + x] == 0) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    // The columns must match exactly, 486 to 607, while the rows only have to lie within 143 to
    // 179. Inside the captured rectangle that leaves 6 black columns on the left and 8 on the
    // right.
    EXPECT_EQ(minX, 500 - 14);
    EXPECT_EQ(maxX, 500 + 107);
    EXPECT_GE(minY, 155 - 12);
    EXPECT_LE(maxY, 155 + 24);
}

// The capture is the rectangle (480, 130)-(615, 195): drawn back anywhere it
// replaces exactly 136 x 66 pixels with the picture and its black border.
TEST_F(EnemyShip, CapturesTheRectangleAroundIt) {
    drawEnemyShip(0);
    const std::vector<std::uint8_t> painted = pc::frame().pixels;
    // Grey makes the image's black border visible: a border pixel must come back as 0, while a
    // pixel outside the rectangle must still be 7. On a black screen a rectangle of the wrong size
    // could pass.
    clearTo(7);
    pc::drawImage(480, 130, game.enemyShipImage, pc::Combine::Replace);
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const bool inside = x >= 480 && x <= 615 && y >= 130 && y <= 195;
            const int want = inside ? painted[y * 640 + x] : 7;
            wrong += pc::pixelAt(x, y) == want ? 0 : 1;
        }
    }
    EXPECT_EQ(wrong, 0);
}

struct ModeCase {
    std::int16_t mode;
    bool captures;
};

class EnemyShipModes : public EnemyFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(EnemyShipModes, CaptureUnlessMode1) {
    const ModeCase& c = GetParam();
    // A plain block of colour 5 is captured first so that the image differs from the ship. Without
    // it the fixture's capture of the same picture would already be there, and a mode that
    // captures could not be told from one that doesn't.
    pc::fillBox(480, 130, 615, 195, 5);
    pc::captureImage(480, 130, 615, 195, game.enemyShipImage);
    const std::vector<std::uint16_t> before = game.enemyShipImage.words;
    clearTo(0);
    drawEnemyShip(c.mode);
    pc::ImageBuffer fresh(3100);
    pc::captureImage(480, 130, 615, 195, fresh);
    EXPECT_EQ(game.enemyShipImage.words == fresh.words, c.captures);
    EXPECT_EQ(game.enemyShipImage.words == before, !c.captures);
}

INSTANTIATE_TEST_SUITE_P(Modes, EnemyShipModes,
                         ::testing::Values(ModeCase{0, true}, ModeCase{1, false}, ModeCase{2, true},
                                           ModeCase{-1, true}),
                         [](const auto& info) { return caseName("Mode", info.param.mode); });

struct Shift {
    const char* name;
    int dx, dy;
};

class EnemyShipRedraw : public EnemyFixture, public ::testing::WithParamInterface<Shift> {};

// A redraw 4 pixels away leaves exactly the new picture on the screen.
TEST_P(EnemyShipRedraw, FourPixelsAwayLeavesNoTrail) {
    const Shift& s = GetParam();
    pc::drawImage(480, 130, game.enemyShipImage, pc::Combine::Replace);
    // No clearing in between: the second image alone has to cover what the first one left outside
    // the overlap.
    pc::drawImage(480 + s.dx, 130 + s.dy, game.enemyShipImage, pc::Combine::Replace);
    const std::vector<std::uint8_t> after = pc::frame().pixels;
    clearTo(0);
    pc::drawImage(480 + s.dx, 130 + s.dy, game.enemyShipImage, pc::Combine::Replace);
    EXPECT_TRUE(after == pc::frame().pixels);
}

INSTANTIATE_TEST_SUITE_P(Moves, EnemyShipRedraw,
                         ::testing::Values(Shift{"Left", -4, 0}, Shift{"Up", 0, -4},
                                           Shift{"Down", 0, 4}, Shift{"Right", 4, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace enemytest
