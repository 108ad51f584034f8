#pragma once
// What each operation cost on the reference machine, running the game as a
// compiled program. Machine time is charged these costs, scaled by --speed,
// so the game keeps the pace it had there whatever the host's speed.
//
// A cost model is numbered: a key record names the model it was made on, and
// a replay runs on that model (host/script.h), so an old record still plays
// back the game it recorded. A new model gets the next number; the old ones
// stay, unchanged, for their records.
#include <cstdint>

namespace pc::cost {

using Nanos = std::int64_t;

struct Model {
    int version = 0;
    const char* machine = "";
    // One game step: a platform call's fixed overhead, an assignment, a test,
    // one pass of a loop, each with the event poll the compiled code makes
    // between statements.
    Nanos step = 0;
    // A pixel plotted on its own: setPixel, the pixels of lines and of circle
    // and arc outlines.
    Nanos pixel = 0;
    // A pixel of a block operation: fillBox, floodFill, captureImage,
    // drawImage, a screen clear.
    Nanos blockPixel = 0;
    // One character cell printed in a graphics mode, and in the text mode.
    Nanos graphicsCell = 0;
    Nanos textCell = 0;
};

// Model 1, the first estimate: a 33 MHz 486DX with an ISA VGA card.
//
// The 486DX at 33 MHz runs about one simple instruction a clock (30 ns), a
// far call with its frame about 20 clocks, an FPU operation 10 to 80. The ISA
// bus runs at 8 MHz: one access to video memory with the card's wait states
// takes about 1 us, and so does an OUT to a VGA register.
// - A step is about 165 clocks: the statement itself, the poll's call and
//   test, and the single-precision conversions of the mixed arithmetic.
// - A lone pixel: coordinate arithmetic and clipping (about 40 clocks), the
//   bit-mask register set through two OUTs, a latch read and a write of video
//   memory: four bus cycles of about 1 us.
// - A block pixel: one write covers eight pixels, in all four planes at once
//   for a fill, or plane by plane for a capture or a put, so a pixel costs an
//   eighth to a half of a bus cycle; 0.1 us is the mean of the game's mix.
// - A graphics cell: the glyph's 16 rows, each with two bit-mask OUTs and two
//   latched writes (about 5 us a row, 80 us a glyph), plus the cursor and the
//   formatting. In text mode a cell is a character and an attribute byte.
// On it an enemy action that erases its two rings and prints the panel takes
// about 6 ms, and CTRL is on for only 8 % of the enemy's time while the ship
// is where the phasers hit: the fight was too fast to be played (the human
// test pilot never cleared level 1).
inline constexpr Model kFirstEstimate{
    1, "a 33 MHz 486DX with an ISA VGA card", 5'000, 5'000, 100, 100'000, 2'000};

// Model 2, the reference machine: a 16 MHz 386SX with an 8-bit ISA VGA card,
// the kind of PC on which such a game was played at home. Chosen by the pace
// study (tools/pace_study.cpp, figures in the README): on it the human test
// pilot clears level 1 in every game (in 13 s, median) and its games end
// around level 9, the expert gets much further, and CTRL is on for a third of
// the enemy's time in the phaser band.
//
// The 386SX takes about 4.5 clocks for a simple instruction (register forms
// 2, memory forms 6 to 7 over its 16-bit bus), a far call with its frame
// about 50, and has no FPU: the compiled program's single-precision
// arithmetic runs in the emulator library. An 8-bit VGA card on the ISA bus
// takes two bus cycles for a word and inserts wait states on every access:
// about 1.5 us a video memory access or an OUT.
// - A step: the statement, the poll's call and test (about 40 clocks), and
//   the conversions of the game's mixed arithmetic through the emulator:
//   about 480 clocks at 62.5 ns, so 30 us.
// - A lone pixel: about 100 clocks of arithmetic and clipping (6 us) and four
//   slow bus accesses (6 us): 12 us.
// - A block pixel: the same eighth to half of a bus access per pixel on a
//   card half as fast, with the loop's address arithmetic on a slower CPU:
//   0.3 us.
// - A graphics cell: the compiled program's PRINT in a graphics mode draws
//   the glyph from the BIOS font table pixel by pixel through the card's
//   write mode (128 pixels at about 5 us), with the cursor, the viewport
//   tests and the number formatting through the emulator: 0.75 ms a
//   character. So the status panel's values take about 20 ms.
// - A text cell: a character and an attribute byte with the cursor
//   bookkeeping: 6 us.
inline constexpr Model kReference{
    2, "a 16 MHz 386SX with an 8-bit ISA VGA card", 30'000, 12'000, 300, 750'000, 6'000};

// The model a new run uses, and the one a record names when it names none
// (records made before models were numbered).
inline constexpr const Model& kCurrent = kReference;
inline constexpr int kUnnumberedRecordVersion = 1;

// The model of this number, or nullptr.
constexpr const Model* modelByVersion(int version) {
    for (const Model* m : {&kFirstEstimate, &kReference})
        if (m->version == version) return m;
    return nullptr;
}

namespace detail {
// The running machine's model (machine.cpp sets it).
extern Model active;
}  // namespace detail

inline Nanos step() {
    return detail::active.step;
}
inline Nanos pixel() {
    return detail::active.pixel;
}
inline Nanos blockPixel() {
    return detail::active.blockPixel;
}
inline Nanos graphicsCell() {
    return detail::active.graphicsCell;
}
inline Nanos textCell() {
    return detail::active.textCell;
}

}  // namespace pc::cost
