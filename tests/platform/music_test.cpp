/*
 * Checks music text from single pitches up to recorded sound. The first half needs no machine:
 * notePitch gives a frequency, and parseMusic turns text into notes while updating a MusicState
 * that the test owns. The Music fixture then calls playMusic, which works on the state held by the
 * machine, and compares the tone spans kept by the headless host with machine time. That state
 * outlives a tune, so the fixture resets the machine before a test body runs. Lengths are in sound
 * units, 96000 / (tempo x length), which makes a quarter note at T120 200 units.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "platform/error.h"
#include "platform/machine.h"
#include "platform/music.h"
#include "platform/speaker.h"

namespace pc {
// What a failed expectation prints for a note.
void PrintTo(const MusicNote& n, std::ostream* os) {
    *os << "{" << n.frequency << " Hz, " << n.units << " units}";
}
}  // namespace pc

namespace {

using Notes = std::vector<pc::MusicNote>;

// Octave and semitone count from 0, with C as semitone 0 and A as 9; hz is the whole number
// expected after rounding.
struct PitchCase {
    int octave, semitone, hz;
};

// The octave 6 value is divided in one go and rounded once. C in octave 3 shows the difference:
// 4186 / 8 = 523.25 gives 523, while rounding after each halving would go 2093, 1047, 524.
TEST(MusicPitch, OctaveSixHalvedDownwardsRoundingHalvesUp) {
    const PitchCase cases[] = {
        {4, 9, 1760},  {3, 0, 523}, {2, 7, 392},  {6, 0, 4186},
        {6, 11, 7902}, {0, 0, 65},  {0, 11, 123}, {5, 1, 2218},  // 2217.5 up
        {4, 0, 1047},                                            // 1046.5 up
        {1, 9, 220},   {0, 9, 110}, {4, 3, 1245},                // 1244.5 up
    };
    for (const PitchCase& c : cases) {
        EXPECT_EQ(pc::notePitch(c.octave, c.semitone), c.hz) << c.octave << "/" << c.semitone;
    }
}

// A tune and the notes it must give, in order; a note with frequency 0 is a silence.
struct TuneCase {
    std::string text;
    Notes notes;
};
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// TuneCase. A failed case is then named by its text.
void PrintTo(const TuneCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class MusicText : public ::testing::TestWithParam<TuneCase> {};

// Each text starts from the power-on state: T120, O4, L4, normal.
TEST_P(MusicText, PlaysTheseNotes) {
    // A fresh state for each case keeps a T, O, L or articulation command in one text from
    // reaching the next.
    pc::MusicState state;
    EXPECT_EQ(pc::parseMusic(GetParam().text, state), GetParam().notes);
}

// The plain length is cut to a whole number before dots or articulation apply: T255 with length 64
// gives 96000 / 16320 = 5.88, so 5. Sounded and silent parts are cut separately and may add up to
// less than the note: 5 units under MS become 3 and 1. A silent part of 0 units gives no entry.
INSTANTIATE_TEST_SUITE_P(
    Music, MusicText,
    ::testing::Values(
        // Pitches and accidentals.
        TuneCase{"MLO4A", {{1760, 200}}}, TuneCase{"MLO3C", {{523, 200}}},
        TuneCase{"MLO2G", {{392, 200}}}, TuneCase{"MLA#", {{1865, 200}}},
        TuneCase{"MLA+", {{1865, 200}}}, TuneCase{"MLB-", {{1865, 200}}},
        TuneCase{"MLC#", {{1109, 200}}}, TuneCase{"MLE-", {{1245, 200}}},
        TuneCase{"MLG-", {{1480, 200}}}, TuneCase{"MLO0C", {{65, 200}}},
        TuneCase{"MLO6B", {{7902, 200}}},
        // Articulation: 7/8 and 1/8, 3/4 and 1/4, the whole length.
        TuneCase{"C", {{1047, 175}, {0, 25}}}, TuneCase{"MSC", {{1047, 150}, {0, 50}}},
        TuneCase{"MLMNC", {{1047, 175}, {0, 25}}},
        TuneCase{"T255C64", {{1047, 4}}},  // 5 units: 35/8 sounded, 5/8 = 0 silence
        TuneCase{"MST255C64", {{1047, 3}, {0, 1}}},
        // Lengths, dots and tempo: 96000 / (tempo x n), dots added.
        TuneCase{"MLC8", {{1047, 100}}}, TuneCase{"MLC16", {{1047, 50}}},
        TuneCase{"MLC.", {{1047, 300}}}, TuneCase{"MLC..", {{1047, 350}}},
        TuneCase{"MLC...", {{1047, 375}}}, TuneCase{"MLL8CC2", {{1047, 100}, {1047, 400}}},
        TuneCase{"MLL32C", {{1047, 25}}}, TuneCase{"MLT255C64", {{1047, 5}}},
        TuneCase{"MLT32C1", {{1047, 3000}}}, TuneCase{"MLT200L6C", {{1047, 80}}},
        // Dots on lengths that do not halve evenly: the factor 1.5, 1.75,
        // 1.875 on the whole length, rounded once, halves to even.
        TuneCase{"MLT255C64.", {{1047, 8}}},       // 5 x 1.5 = 7.5
        TuneCase{"MLT255C64..", {{1047, 9}}},      // 5 x 1.75 = 8.75
        TuneCase{"MLT200L64C..", {{1047, 12}}},    // 7 x 1.75 = 12.25
        TuneCase{"MLT200L64C...", {{1047, 13}}},   // 7 x 1.875 = 13.125
        TuneCase{"MLT200L64C.", {{1047, 10}}},     // 7 x 1.5 = 10.5, down to even
        TuneCase{"MLT136L64C.", {{1047, 16}}},     // 11 x 1.5 = 16.5, down to even
        TuneCase{"MLT166L64C.", {{1047, 14}}},     // 9 x 1.5 = 13.5, up to even
        TuneCase{"T200P64..", {{0, 12}}},          // pauses alike
        TuneCase{"MLC..........", {{1047, 400}}},  // 200 x 1.999..., rounded
        // Pauses take no articulation; P0 is nothing.
        TuneCase{"P4", {{0, 200}}}, TuneCase{"MSP4.", {{0, 300}}}, TuneCase{"P32", {{0, 25}}},
        TuneCase{"P0", {}}, TuneCase{"P0..", {}}, TuneCase{"L1P64", {{0, 12}}},
        // Case, blanks and tabs.
        TuneCase{"mlo3c d\te", {{523, 200}, {587, 200}, {659, 200}}},
        TuneCase{" ML O 3 C # 8 . ", {{554, 150}}}, TuneCase{"", {}}, TuneCase{"MF", {}},
        // ... also between the digits of a number.
        TuneCase{"MLL1 6C", {{1047, 50}}}, TuneCase{"MLT2 0\t0L6C", {{1047, 80}}},
        TuneCase{"MLO3C1 6", {{523, 50}}}, TuneCase{"MLC 1 6 .", {{1047, 75}}},
        TuneCase{"MLP6 4C", {{0, 12}, {1047, 200}}}, TuneCase{" \t", {}}));

// Commands without a note return an empty list but still leave their settings in the state for the
// next call.
TEST(MusicState, CarriesFromOneTuneToTheNext) {
    pc::MusicState state;
    EXPECT_EQ(pc::parseMusic("T240MLO3L8", state), Notes{});
    EXPECT_EQ(state.tempo, 240);
    EXPECT_EQ(state.octave, 3);
    EXPECT_EQ(state.length, 8);
    EXPECT_EQ(state.articulation, pc::Articulation::legato);
    // 96000 / (240 x 8) = 50 units, legato, so no silence follows.
    EXPECT_EQ(pc::parseMusic("C", state), (Notes{{523, 50}}));
    // The 4 belongs to this one note: 96000 / (240 x 4) = 100, split into 75 and 25 by staccato.
    EXPECT_EQ(pc::parseMusic("MSC4", state), (Notes{{523, 75}, {0, 25}}));
    // Back to the L8 of the first call, with staccato kept: 50 units give 37.5 and 12.5, both cut
    // down.
    EXPECT_EQ(pc::parseMusic("C", state), (Notes{{523, 37}, {0, 12}}));
}

// The parameter is the bad tail of a tune. Blanks inside a number do not end it, so "L6 5" is
// refused as length 65 and "O 1 0" as octave 10.
class MusicError : public ::testing::TestWithParam<std::string> {};

// The starting values differ from both the power-on state and the valid commands in front of the
// bad tail, so a partial update or a reset to defaults would show up below.
TEST_P(MusicError, IsIllegalAndChangesNothing) {
    pc::MusicState state;
    state.tempo = 150;
    state.octave = 5;
    state.length = 8;
    state.articulation = pc::Articulation::staccato;
    try {
        // Four valid commands come before the error, one for each field checked afterwards. The
        // state may be written only once the whole text has parsed.
        pc::parseMusic("T200O2L16ML" + GetParam(), state);
        FAIL() << "no error";
    } catch (const pc::Error& e) {
        EXPECT_EQ(e.number, 5);
    }
    EXPECT_EQ(state.tempo, 150);
    EXPECT_EQ(state.octave, 5);
    EXPECT_EQ(state.length, 8);
    EXPECT_EQ(state.articulation, pc::Articulation::staccato);
}

// B-sharp, C-flat, E-sharp and F-flat have no note; the commands of other
// music languages (N, <, >, MB, V, X, ";") are not in this one.
INSTANTIATE_TEST_SUITE_P(Music, MusicError,
                         ::testing::Values("B#", "B+", "C-", "E#", "E+", "F-", "b#", "c-", "N10",
                                           "N", ">", "<", "X", "V8", "MB", "M", "MX", "L0", "L65",
                                           "L", "O7", "O", "O-1", "P65", "P", "T31", "T256", "T",
                                           "C0", "C65", "Q", ";", "C\n", "L4.", "O4.", ".", "#",
                                           "C#-", "T99999999999999", "L6 5", "O 1 0"));

class Music : public ::testing::Test {
  protected:
    // The machine is global, so without this reset the tempo, octave or clock of an earlier test
    // would carry over.
    void SetUp() override { pc::resetMachine(host); }
    const std::vector<host::ToneSpan>& spans() const { return host.tones(); }
    host::HeadlessHost host;
};

// Four quarter notes at T120 are 4 x 200 = 800 units. In the foreground, playMusic returns with
// machine time at the end of the last note and nothing left sounding.
TEST_F(Music, ForegroundReturnsExactlyWhenTheTuneHasEnded) {
    pc::playMusic("MFT120MLO4L4CDEF");
    ASSERT_EQ(spans().size(), 4u);
    EXPECT_EQ(spans()[0].frequency, 1047);
    EXPECT_EQ(spans()[3].frequency, 1397);
    for (std::size_t i = 1; i < spans().size(); ++i)
        EXPECT_EQ(spans()[i].start, spans()[i - 1].end);
    EXPECT_EQ(spans().back().end - spans().front().start, pc::soundUnitsToNanos(800));
    EXPECT_EQ(pc::machineTime(), spans().back().end);
    EXPECT_FALSE(pc::soundPlaying());
}

TEST_F(Music, SecondTunePlaysAtTheTempoAndArticulationOfTheFirst) {
    pc::playMusic("MFT240ML C");
    pc::playMusic("MFC");
    ASSERT_EQ(spans().size(), 2u) << "legato carried over: no silence after the note";
    // The second tune names no tempo, so T240 still holds: 96000 / (240 x 4) = 100 units.
    EXPECT_EQ(spans()[1].end - spans()[1].start, pc::soundUnitsToNanos(100));
    EXPECT_EQ(pc::musicState().tempo, 240);
}

// Each note lasts 5 units, so a hundred take 500. A dropped note would change the count, and a
// pause while waiting for room would open a gap between spans.
TEST_F(Music, LongTuneWaitsForRoomAndDropsNothing) {
    std::string tune = "MFT255MLL64";
    for (int i = 0; i < 100; ++i) tune += i % 2 ? "C" : "D";
    pc::playMusic(tune);
    ASSERT_EQ(spans().size(), 100u);
    for (std::size_t i = 1; i < spans().size(); ++i)
        ASSERT_EQ(spans()[i].start, spans()[i - 1].end);
    EXPECT_EQ(spans().back().end - spans().front().start, pc::soundUnitsToNanos(500));
    EXPECT_EQ(pc::machineTime(), spans().back().end);
}

// The tune must neither cut the tone short nor overlap it, and the foreground wait covers both.
TEST_F(Music, TuneQueuesBehindAPlayingTone) {
    pc::playTone(440, 10.0f);
    pc::playMusic("MFMLC");
    ASSERT_EQ(spans().size(), 2u);
    EXPECT_EQ(spans()[1].start, spans()[0].end);
    EXPECT_EQ(pc::machineTime(), spans()[1].end);
}

// C and D are valid and stand before the bad B#, so an empty span list shows that the whole text
// is parsed before the first note is queued.
TEST_F(Music, BadTunePlaysNothing) {
    EXPECT_THROW(pc::playMusic("MFT200CDB#"), pc::Error);
    EXPECT_TRUE(spans().empty());
    EXPECT_EQ(pc::musicState().tempo, 120);
}

// The tune holds settings but no notes; they stay in the machine until resetMachine puts the
// power-on values back.
TEST_F(Music, StateIsSetOnceAtPowerOn) {
    pc::playMusic("MFT200O2L8MS");
    EXPECT_EQ(pc::musicState().tempo, 200);
    pc::resetMachine(host);
    const pc::MusicState& s = pc::musicState();
    EXPECT_EQ(s.tempo, 120);
    EXPECT_EQ(s.octave, 4);
    EXPECT_EQ(s.length, 4);
    EXPECT_EQ(s.articulation, pc::Articulation::normal);
    EXPECT_TRUE(s.foreground);
}

}  // namespace
