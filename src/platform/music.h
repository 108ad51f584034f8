#pragma once
// The music macro language of the speaker: the text of a tune turned into
// notes and silences in sound units (1/22 clock tick).
#include <cstdint>
#include <string_view>
#include <vector>

namespace pc {

enum class Articulation {
    normal,    // MN: 7/8 of the length sounded, 1/8 silence
    legato,    // ML: the whole length sounded
    staccato,  // MS: 3/4 sounded, 1/4 silence
};

// What a tune leaves behind for the next one: set once at power-on, changed
// only by the commands of the tunes.
struct MusicState {
    int tempo = 120;  // quarter notes a minute, 32..255
    int octave = 4;   // 0..6
    int length = 4;   // default note length: 1 whole, 2 half, 4 quarter ... 64
    Articulation articulation = Articulation::normal;
    bool foreground = true;  // MF; the only mode there is
};

// One entry for the sound queue: frequency 0 is silence.
struct MusicNote {
    int frequency = 0;
    int units = 0;

    friend bool operator==(const MusicNote&, const MusicNote&) = default;
};

// Semitones 0 (C) .. 11 (B) of octave 0..6, in Hz.
int notePitch(int octave, int semitone);

// Sound units of a note or pause of length n (1..64) with `dots` dots.
int noteUnits(int tempo, int n, int dots);

// Interprets `text` and returns what it plays, in order. `state` carries the
// tempo, octave, default length and articulation into the tune and out of it.
// A text with anything outside the language, or a value out of its range,
// throws pc::Error(5) and leaves `state` as it was.
std::vector<MusicNote> parseMusic(std::string_view text, MusicState& state);

// The speaker's own state, which playMusic carries from tune to tune.
const MusicState& musicState();

}  // namespace pc
