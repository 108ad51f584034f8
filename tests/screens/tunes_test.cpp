#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/music.h"
#include "screens/tunes.h"

namespace {

struct Piece {
    const char* name;
    std::string_view text;
    std::size_t length;
    int rests;  // every rest is a P32
};

const Piece kPieces[] = {
    {"themeOpening", themeOpening, 51, 1}, {"themeAnswer", themeAnswer, 38, 1},
    {"themeMiddle", themeMiddle, 55, 0},   {"themeReturn", themeReturn, 85, 2},
    {"themeEnding", themeEnding, 55, 1},
};

TEST(ThemeTune, EachPieceHasItsLengthParsesAndStaysInOctavesTwoAndThree) {
    // The pieces as the demonstration plays them: each carries on from the
    // state the one before it left.
    pc::MusicState state;
    for (const Piece& piece : kPieces) {
        SCOPED_TRACE(piece.name);
        EXPECT_EQ(piece.text.size(), piece.length);
        std::vector<pc::MusicNote> notes;
        ASSERT_NO_THROW(notes = pc::parseMusic(piece.text, state));
        int rests = 0;
        for (const pc::MusicNote& note : notes) {
            if (note.frequency == 0) {
                ++rests;
                EXPECT_EQ(note.units, pc::noteUnits(200, 32, 0));
                continue;
            }
            EXPECT_GE(note.frequency, pc::notePitch(2, 0));   // C of octave 2
            EXPECT_LE(note.frequency, pc::notePitch(3, 11));  // B of octave 3
        }
        EXPECT_EQ(rests, piece.rests);
        EXPECT_EQ(state.tempo, 200);
        EXPECT_EQ(state.articulation, pc::Articulation::legato);
    }
}

TEST(ThemeTune, OnlyTheOpeningSetsTempoAndLegato) {
    // From the power-on state (tempo 120, normal), played alone.
    for (const Piece& piece : kPieces) {
        SCOPED_TRACE(piece.name);
        pc::MusicState state;
        pc::parseMusic(piece.text, state);
        const bool opening = piece.text == themeOpening;
        EXPECT_EQ(state.tempo, opening ? 200 : 120);
        EXPECT_EQ(state.articulation,
                  opening ? pc::Articulation::legato : pc::Articulation::normal);
    }
}

TEST(ThemeTune, NoteJoinedToTheSameNoteIsPartedByARest) {
    // Legato joins the notes: two equal pitches in a row would sound as one.
    pc::MusicState state;
    std::vector<pc::MusicNote> all;
    for (const Piece& piece : kPieces) {
        const std::vector<pc::MusicNote> notes = pc::parseMusic(piece.text, state);
        all.insert(all.end(), notes.begin(), notes.end());
    }
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_NE(all[i].frequency, all[i - 1].frequency) << "note " << i;
}

}  // namespace
