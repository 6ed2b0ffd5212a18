// A text screen drawn as a VGA draws it in its 80-column text modes: each cell 9 dots wide
// and the font's height tall, the character's glyph in the foreground colour over the
// background colour, the 16 PC colours of the VGA palette (attribute bit 7 is a bright
// background, as the library uses it), the ninth column of the box-drawing characters
// C0h-DFh repeating their eighth, and the text cursor where it is shown. The mouse pointer is
// not drawn.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/frame_copy.h"
#include "tools/pictures/psf_font.h"

// A picture of at most 16 colours: one palette index a pixel, row after row.
struct picture {
    int width = 0, height = 0;
    std::array<std::array<uint8_t, 3>, 16> palette{};  // red, green, blue
    std::vector<uint8_t> pixels;

    bool operator==(const picture&) const = default;
};

// The PC colours 0-15 as the VGA shows them.
extern const std::array<std::array<uint8_t, 3>, 16> vga_palette;

constexpr int kCellWidth = 9;

// The picture of `s` in `font` (8 dots wide); empty, with the reason in `error`, when the
// font has no glyph for a character on the screen or the screen is monochrome.
std::optional<picture> draw_vga(const pc::frame_copy& s, const psf_font& font, std::string& error);
