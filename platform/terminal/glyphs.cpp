#include "platform/terminal/glyphs.h"

namespace pc::term {
namespace {

// Line-drawing letters (VT100 alternate character set): q horizontal, x vertical, l m k j
// corners, t u v w tees, n cross, a checkerboard, 0 block, ~ bullet, ` diamond, f degree,
// g plus-minus, y z less/greater-or-equal, { pi, } sterling, , + . - arrows left right down up.
// Bytes B3h-DAh (single and double box lines) as their single-line shapes.
constexpr char kBoxes[] =
    "xuuukkuxkjjjkmvwtqntt"
    "mlvwtqnvvwwmmllnnjl";
static_assert(sizeof(kBoxes) - 1 == 0xDA - 0xB3 + 1);

// ASCII look-alikes of 80h-FFh where no line-drawing letter fits ('\0': see kBoxes or below).
constexpr char kHigh[] =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"     // 80h-9Fh
    "aiounNao?--24!<>"                     // A0h-AFh
    "...................."                 // B0h-C3h (replaced below)
    "...................."                 // C4h-D7h
    "......"                               // D8h-DDh
    "..abGpSsmtFTOdifen=+><()/~o..vn2..";  // DEh-FFh

}  // namespace

narrow_glyph narrow_glyph_for(uint8_t b) {
    switch (b) {
        case 0x04:
            return {true, '`'};
        case 0x07:
        case 0xF9:
        case 0xFA:
            return {true, '~'};
        case 0x10:
        case 0x1A:
            return {true, '+'};
        case 0x11:
        case 0x1B:
            return {true, ','};
        case 0x18:
        case 0x1E:
            return {true, '-'};
        case 0x19:
        case 0x1F:
            return {true, '.'};
        case 0x9C:
            return {true, '}'};
        case 0xB0:
        case 0xB1:
        case 0xB2:
            return {true, 'a'};
        case 0xDB:
        case 0xDC:
        case 0xDD:
        case 0xDE:
        case 0xDF:
        case 0xFE:
            return {true, '0'};
        case 0xE3:
            return {true, '{'};
        case 0xF1:
            return {true, 'g'};
        case 0xF2:
            return {true, 'z'};
        case 0xF3:
            return {true, 'y'};
        case 0xF8:
            return {true, 'f'};
        default:
            break;
    }
    if (b >= 0xB3 && b <= 0xDA) return {true, kBoxes[b - 0xB3]};
    if (b == 0 || b == 0xFF) return {false, ' '};
    if (b < 0x20) return {false, "*oo***ooo*o*f*o>><!Pg-|||><L-^v"[b - 1]};
    if (b < 0x7F) return {false, char(b)};
    if (b == 0x7F) return {false, '^'};
    return {false, kHigh[b - 0x80]};
}

}  // namespace pc::term
