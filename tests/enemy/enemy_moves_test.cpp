#include <vector>

#include "enemy_fixture.h"

namespace enemytest {
namespace {

struct MoveCase {
    const char* name;
    void (*move)();
    std::int16_t enemyX, enemyY;
    std::int16_t endX, endY;
};

class EnemyMoves : public EnemyFixture, public ::testing::WithParamInterface<MoveCase> {};

// The moves stop at the band's limits; each step that moves draws the
// picture, whose border paints over the last place, so the screen shows the
// ship at its new place and nothing else. A move that cannot go draws
// nothing.
TEST_P(EnemyMoves, StepsWithinTheBandAndLeavesNoTrail) {
    const MoveCase& c = GetParam();
    place(c.enemyX, c.enemyY, 100);
    game.offsetY = 999;  // out of date: the move recomputes it first
    pc::drawImage(c.enemyX - 20, c.enemyY - 25, game.enemyShipImage, pc::Combine::Replace);
    const bool moves = c.endX != c.enemyX || c.endY != c.enemyY;
    if (!moves) clearTo(0);
    c.move();
    EXPECT_EQ(game.enemyX, c.endX);
    EXPECT_EQ(game.enemyY, c.endY);
    EXPECT_EQ(game.offsetY, 100 - c.enemyY);
    const std::vector<std::uint8_t> after = pc::frame().pixels;
    clearTo(0);
    if (moves) pc::drawImage(c.endX - 20, c.endY - 25, game.enemyShipImage, pc::Combine::Replace);
    EXPECT_TRUE(after == pc::frame().pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, EnemyMoves,
    ::testing::Values(MoveCase{"UpThreeSteps", moveEnemyUp, 500, 155, 500, 143},
                      MoveCase{"UpFrom55TwoSteps", moveEnemyUp, 500, 55, 500, 47},
                      MoveCase{"UpFrom51OneStep", moveEnemyUp, 500, 51, 500, 47},
                      MoveCase{"UpAt47Stays", moveEnemyUp, 500, 47, 500, 47},
                      MoveCase{"UpAt50Stays", moveEnemyUp, 500, 50, 500, 50},
                      MoveCase{"DownThreeSteps", moveEnemyDown, 500, 155, 500, 167},
                      MoveCase{"DownFrom339OneStep", moveEnemyDown, 500, 339, 500, 343},
                      MoveCase{"DownAt343Stays", moveEnemyDown, 500, 343, 500, 343},
                      MoveCase{"DownAt340Stays", moveEnemyDown, 500, 340, 500, 340},
                      MoveCase{"AdvanceFourSteps", advanceEnemy, 500, 155, 484, 155},
                      MoveCase{"AdvanceFrom304OneStep", advanceEnemy, 304, 155, 300, 155},
                      MoveCase{"AdvanceAt300Stays", advanceEnemy, 300, 155, 300, 155}),
    [](const auto& info) { return std::string(info.param.name); });

struct CloakCase {
    const char* name;
    std::int16_t cloaked;
    std::int16_t background;
    int light;  // the colour of the yellow bow light after the move
};

class EnemyCloak : public EnemyFixture, public ::testing::WithParamInterface<CloakCase> {};

// Cloaked, the picture is combined with `and`: on black nothing shows, on
// light grey (7) the yellow light (14) shows as brown (6). One step only: a
// second `and` would meet the black border of the first.
TEST_P(EnemyCloak, DrawsThePictureWithTheCloakCombine) {
    const CloakCase& c = GetParam();
    clearTo(c.background);
    place(500, 51, 100);
    game.enemyCloaked = c.cloaked;
    moveEnemyUp();
    EXPECT_EQ(pc::pixelAt(500 - 11, 47 + 1), c.light);
    if (c.cloaked == 1 && c.background == 0) {
        EXPECT_EQ(countScreen(0), 640 * 480);
    }
}

INSTANTIATE_TEST_SUITE_P(Combines, EnemyCloak,
                         ::testing::Values(CloakCase{"VisibleOnBlack", 0, 0, 14},
                                           CloakCase{"VisibleOnGrey", 0, 7, 14},
                                           CloakCase{"CloakedOnBlack", 1, 0, 0},
                                           CloakCase{"CloakedOnGrey", 1, 7, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace enemytest
