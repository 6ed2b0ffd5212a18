// Register blocks for the PC's software-interrupt services (video 10h, clock 1Ah, mouse 33h).
//
// A block holds the six general word registers; the byte view overlays the low and high
// halves of AX, BX, CX and DX, as on the PC (AL is the low byte of AX). The overlay relies
// on a little-endian host, which is checked below.
#pragma once

#include <bit>
#include <cstdint>

namespace pc {

static_assert(std::endian::native == std::endian::little,
              "the byte view of a register block needs a little-endian host");

// The word registers.
struct wordregs {
    //@{
    // AX, BX, CX, DX, SI, DI.
    uint16_t ax, bx, cx, dx, si, di;
    //@}
};

// The byte registers, the halves of AX to DX.
struct byteregs {
    //@{
    // AL, AH, BL, BH, CL, CH, DL, DH.
    uint8_t al, ah, bl, bh, cl, ch, dl, dh;
    //@}
};

// A register block: the word registers, or their byte halves.
union regblock {
    wordregs x;  // as words
    byteregs h;  // as bytes
};

// The segment registers.
struct segregs {
    //@{
    // ES, CS, SS, DS.
    uint16_t es, cs, ss, ds;
    //@}
};

// Issues software interrupt `vector` with `r` as the registers in and out.
// Vectors served: 10h (video), 1Ah (the BIOS clock) and 33h (mouse driver); any other leaves
// `r` unchanged.
void interrupt(int vector, regblock& r);

}  // namespace pc
