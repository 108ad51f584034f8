#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "opening_fixture.h"
#include "platform/speaker.h"
#include "screens/screens.h"

namespace {

using namespace screens_test;

using Rows = std::array<int, 6>;
using TitleSequence = OpeningFixture;

// The tones of the title: 80 of the chirp, then 882 of the underline; the
// next one is the first note of the theme.
constexpr int kChirpTones = 80;
constexpr int kUnderlineTones = 882;

// The colour list through the cycle, worked from its net effect: each shift
// leaves L1 alone, moves L3..L7 down to L2..L6 and puts the old L2 in L7.
struct CycleColours {
    std::vector<Rows> upper, lower;  // index k - 1 for step k
};

CycleColours expectedCycle() {
    std::array<int, 8> l = {0, 14, 13, 12, 11, 12, 13, 14};
    const auto shift = [&l] { l = {0, l[1], l[3], l[4], l[5], l[6], l[7], l[2]}; };
    CycleColours out;
    for (int k = 1; k <= 40; ++k) {
        std::swap(l[1], l[7]);
        out.upper.push_back({l[1], l[2], l[3], l[5], l[6], l[7]});
        shift();
        out.lower.push_back({l[7], l[6], l[5], l[4], l[3], l[2]});
        shift();
    }
    return out;
}

TEST_F(TitleSequence, ColourCycleMovesTheListAlongTheLogoRowsWithARisingChirp) {
    standAtTitleStart();
    // The upper rows of step k stand while its tones are queued; its lower
    // rows are printed after them and are seen at the first tone of step k + 1.
    std::vector<Rows> upper(40), lower(40);
    std::vector<host::ToneSpan> chirp;
    host.onTone = [&](int i, const host::ToneSpan& span) {
        if (i >= kChirpTones) return;
        chirp.push_back(span);
        const int k = i / 2 + 1;
        for (int r = 0; r < 6; ++r) {
            if (i % 2 == 1) upper[k - 1][r] = inkColour(13 + r, 11, 44);
            if (i % 2 == 0 && k >= 2) lower[k - 2][r] = inkColour(19 + r, 33, 70);
        }
    };
    EXPECT_THROW(playTitleSequence(), host::RunEnd);  // no key ever comes

    EXPECT_EQ(upper[0], (Rows{14, 13, 12, 12, 13, 14}));
    EXPECT_EQ(lower[0], (Rows{13, 14, 13, 12, 11, 12}));
    const CycleColours expected = expectedCycle();
    for (int k = 1; k <= 40; ++k) {
        EXPECT_EQ(upper[k - 1], expected.upper[k - 1]) << "upper rows, step " << k;
        if (k == 40) continue;  // the rows are printed in blue before the next tone
        EXPECT_EQ(lower[k - 1], expected.lower[k - 1]) << "lower rows, step " << k;
    }

    ASSERT_EQ(chirp.size(), 80u);
    for (int i = 0; i < kChirpTones; ++i) {
        SCOPED_TRACE(testing::Message() << "chirp tone " << i);
        EXPECT_EQ(chirp[i].frequency, 100 * (i / 2 + 1));
        EXPECT_EQ(unitsOf(chirp[i]), i % 2 == 0 ? 7 : 9);  // 0.3 and 0.4 ticks
        // The second tone of a step waits for the first; the logo's rows are
        // printed between the steps.
        if (i % 2 == 0) continue;
        EXPECT_EQ(chirp[i].start, chirp[i - 1].end);
    }
}

TEST_F(TitleSequence, UnderlineSweepsRandomTonesAndTheTitleStandsComplete) {
    standAtTitleStart();
    std::vector<host::ToneSpan> underline;
    bool pictureChecked = false;
    host.onTone = [&](int i, const host::ToneSpan& span) {
        if (i >= kChirpTones && unitsOf(span) == 2 && !pictureChecked) underline.push_back(span);
        if (i != kChirpTones + kUnderlineTones) return;
        pictureChecked = true;
        // The first note of the theme: the title is complete on the screen.
        for (int row = 13; row <= 24; ++row) {
            const bool upperPart = row <= 18;
            int inked = 0;
            for (int column = 1; column <= 80; ++column) {
                if (cellPixels(row, column, 9) < 16) continue;  // blank, or a star or two
                ++inked;
                EXPECT_GE(column, upperPart ? 11 : 33) << "row " << row;
                EXPECT_LE(column, upperPart ? 44 : 70) << "row " << row;
            }
            EXPECT_GT(inked, 10) << "row " << row;
        }
        for (int column = 1; column <= 80; ++column) {
            const bool bar = column >= 10 && column <= 72;
            for (int row : {25, 26}) {
                // An upper half block: most of the top half of the cell lit.
                EXPECT_EQ(cellPixels(row, column, 9) >= 48, bar) << row << "," << column;
            }
        }
        for (int column = 14; column <= 22; ++column) EXPECT_EQ(cellPixels(1, column, 0), 128);
        EXPECT_EQ(inkColour(1, 23, 50), 11);  // "M A R L O V E X  Version 1.5"
        for (int column = 14; column <= 60; ++column) EXPECT_EQ(inkColour(2, column), 9);
        EXPECT_EQ(cellPixels(2, 61, 0), 128);  // the rule's closing blank
        EXPECT_EQ(inkColour(3, 14, 61), 11);   // the credits
        int player = 0, enemy = 0;
        for (int y = 75; y <= 140; ++y)
            for (int x = 0; x <= 180; ++x) player += pc::pixelAt(x, y) > 0;
        for (int y = 130; y <= 195; ++y)
            for (int x = 480; x <= 615; ++x) enemy += pc::pixelAt(x, y) > 0;
        EXPECT_GT(player, 1000);
        EXPECT_GT(enemy, 500);
    };
    EXPECT_THROW(playTitleSequence(), host::RunEnd);
    EXPECT_TRUE(pictureChecked);

    ASSERT_EQ(underline.size(), static_cast<std::size_t>(kUnderlineTones));
    for (int j = 0; j < kUnderlineTones; ++j) {
        const int k = 2 + j / 63, c = 10 + j % 63;
        const int f = underline[j].frequency;
        SCOPED_TRACE(testing::Message() << "pass " << k << ", column " << c << ": " << f << " Hz");
        EXPECT_GE(f, 300);
        EXPECT_LE(f, 2898);
        EXPECT_EQ((f - 150 * k) % c, 0);  // 150 k + c d
        EXPECT_GE((f - 150 * k) / c, 0);
        EXPECT_LE((f - 150 * k) / c, 9);
    }
}

}  // namespace
