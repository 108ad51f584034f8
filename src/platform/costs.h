#pragma once
// What each operation cost on the reference machine: a 33 MHz 486DX with an
// ISA VGA card, running the game as a compiled program. Machine time is
// charged these costs, scaled by --speed, so the game keeps the pace it had
// there whatever the host's speed.
//
// The figures come from the machine's own arithmetic. The 486DX at 33 MHz
// runs about one simple instruction a clock (30 ns), a far call with its
// frame about 20 clocks, an FPU operation 10 to 80. The ISA bus runs at
// 8 MHz: one access to video memory with the card's wait states takes about
// 1 us, and so does an OUT to a VGA register. A game pass that only counts
// and polls (a counted pause of 10,000 steps) then lasts about 50 ms, an
// enemy action that erases its rings and refreshes the panel 5 to 10 ms.
#include <cstdint>

namespace pc::cost {

using Nanos = std::int64_t;

// One game step: a platform call's fixed overhead, an assignment, a test, one
// pass of a loop, each with the event poll the compiled code makes between
// statements. About 165 clocks: the statement itself, the poll's call and
// test, and the single-precision conversions the game's mixed arithmetic
// brings with it.
constexpr Nanos kStep = 5'000;

// A pixel plotted on its own (setPixel, the pixels of lines, circle and arc
// outlines): the coordinate arithmetic and clipping (about 40 clocks), the
// bit-mask register set through two OUTs, a latch read and a write of video
// memory: four bus cycles of about 1 us.
constexpr Nanos kPixel = 5'000;

// A pixel of a block operation (fillBox, floodFill, captureImage, drawImage):
// one write covers eight pixels, in all four planes at once for a fill, or
// plane by plane for a capture or a put, so a pixel costs an eighth to a half
// of a bus cycle; 0.1 us is the mean over the game's mix of fills and puts.
constexpr Nanos kBlockPixel = 100;

// One character cell printed in a graphics mode: the glyph's 16 rows, each
// with two bit-mask OUTs and two latched writes, one for the foreground bits
// and one for the background (about 5 us a row, 80 us a glyph), plus the
// cursor and the text formatting. So the status panel's five values (28
// cells) take about 2.8 ms, and an enemy action that erases its two rings
// (3.2 ms of ellipse pixels) and prints the panel about 6 ms.
// In text mode a cell is a character and an attribute byte written to video
// memory, with the cursor bookkeeping.
constexpr Nanos kGraphicsCell = 100'000;
constexpr Nanos kTextCell = 2'000;

}  // namespace pc::cost
