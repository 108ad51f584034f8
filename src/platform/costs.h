#pragma once
// What each operation cost on the reference machine: a 33 MHz 486DX with an
// ISA VGA card, running the game as a compiled program. Machine time is
// charged these costs, scaled by --speed, so the game keeps the pace it had
// there whatever the host's speed.
#include <cstdint>

namespace pc::cost {

using Nanos = std::int64_t;

// One game step: a platform call's fixed overhead, an assignment, a test, one
// pass of a loop. About 165 clocks of compiled code.
constexpr Nanos kStep = 5'000;

// A pixel plotted on its own (setPixel, the pixels of lines, circle and arc
// outlines): the coordinate arithmetic plus a read-modify-write of the four
// planes through the graphics controller over the ISA bus.
constexpr Nanos kPixel = 5'000;

// A pixel of a block operation (fillBox, floodFill, captureImage, drawImage):
// eight pixels go per plane write, so a pixel costs a fraction of a bus cycle.
constexpr Nanos kBlockPixel = 100;

// One character cell printed in a graphics mode: the glyph's 16 rows written
// plane by plane. In text mode a cell is two bytes and costs far less.
constexpr Nanos kGraphicsCell = 60'000;
constexpr Nanos kTextCell = 2'000;

}  // namespace pc::cost
