#include "platform/terminal/looks.h"

#include <cstdlib>
#include <initializer_list>

namespace pc::term {
namespace {

// The VGA palette, PC colours 0-15.
constexpr uint8_t kVga[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// ANSI colour numbers of PC colours 0-7 (the ANSI order is black red green yellow blue ...).
constexpr short kAnsi[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                            COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The red, green and blue of entry i (16-255) of the usual 256-colour palette.
void rgb_256(int i, int out[3]) {
    if (i >= 232) {
        out[0] = out[1] = out[2] = 8 + 10 * (i - 232);
        return;
    }
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    int n = i - 16;
    out[0] = kLevels[n / 36];
    out[1] = kLevels[n / 6 % 6];
    out[2] = kLevels[n % 6];
}

// The first of `wanted` that the terminal has and no other use took; it is taken.
attr_t first_of(std::initializer_list<attr_t> wanted, attr_t have, attr_t& taken) {
    for (attr_t a : wanted)
        if ((have & a) != 0 && (taken & a) == 0) {
            taken |= a;
            return a;
        }
    return A_NORMAL;
}

}  // namespace

int nearest_256(int c) {
    int best = 16;
    long best_d = -1;
    for (int i = 16; i < 256; ++i) {
        int rgb[3];
        rgb_256(i, rgb);
        long d = 0;
        for (int k = 0; k < 3; ++k) d += long(rgb[k] - kVga[c][k]) * (rgb[k] - kVga[c][k]);
        if (best_d < 0 || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

look mono_look(uint8_t attr, attr_t have) {
    attr_t taken = A_NORMAL;
    const attr_t reverse = first_of({A_REVERSE, A_STANDOUT}, have, taken);
    const attr_t underline = first_of({A_UNDERLINE, A_ITALIC, A_BLINK}, have, taken);
    const attr_t bold = first_of({A_BOLD}, have, taken);
    // Bit 7 blinks on a monochrome display; it is not shown.
    const int fg = attr & 15, bg = (attr >> 4) & 7;
    const bool light = bg == 2 || bg == 3 || bg == 7;
    const bool hue = (fg & 7) != 0 && (fg & 7) != 7;
    look l;
    l.blank = fg == bg || (attr & 0x77) == 0;
    if (light) l.attrs |= reverse;
    if (!l.blank && hue) l.attrs |= underline;
    if (!l.blank && (fg & 8) != 0) l.attrs |= bold;
    return l;
}

void looks::setup(int colours, bool bright_codes, bool palette, attr_t have) {
    for (int a = 0; a < 256; ++a) mono_[a] = mono_look(uint8_t(a), have);
    plain_ = look{};
    palette_.clear();
    if (colours < 8) {
        for (int a = 0; a < 256; ++a) colour_[a] = mono_[a];
        return;
    }

    // Terminal colours of the PC colours, and whether the bright ones are colours of their
    // own (else bold and blink stand for them).
    int tc[16];
    bool sixteen = true;
    if (colours >= 256 && palette) {
        for (int c = 0; c < 16; ++c) {
            tc[c] = kAnsi[c & 7] + (c & 8);
            palette_.push_back({tc[c], {kVga[c][0], kVga[c][1], kVga[c][2]}});
        }
    } else if (colours >= 256) {
        for (int c = 0; c < 16; ++c) tc[c] = nearest_256(c);
    } else if (colours >= 16 || bright_codes) {
        for (int c = 0; c < 16; ++c) tc[c] = kAnsi[c & 7] + (c & 8);
    } else {
        sixteen = false;
        for (int c = 0; c < 16; ++c) tc[c] = kAnsi[c & 7];
    }

    for (int a = 0; a < 256; ++a) {
        int fg = a & 15, bg = a >> 4;
        look l;
        if (!sixteen) {
            if (fg & 8) l.attrs |= A_BOLD;
            if (bg & 8) l.attrs |= A_BLINK;
        }
        l.fg = tc[fg];
        l.bg = tc[bg];
        colour_[a] = l;
    }
    // Monochrome looks over light grey on black.
    for (look& l : mono_) {
        l.fg = tc[7];
        l.bg = tc[0];
    }
    plain_.fg = tc[7];
    plain_.bg = tc[0];
}

}  // namespace pc::term
