/*
 * Draws a text screen, held as pairs of character and attribute bytes, dot by dot into palette
 * indexes. Each byte is mapped to Unicode to find its glyph, and a screen or font that does not
 * suit ends the drawing with a reason instead of a picture.
 */
#include "tools/pictures/vga_picture.h"

#include <cstdio>

#include "platform/cp437.h"

// The order matters, as attributes index it directly: bit 0 is blue, 1 green, 2 red and 3 bright.
// Entry 6 has its green halved, giving brown.
const std::array<std::array<uint8_t, 3>, 16> vga_palette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

std::optional<picture> draw_vga(const pc::frame_copy& s, const psf_font& font, std::string& error) {
    if (s.mono) {
        error = "the screen is monochrome; only colour screens are drawn";
        return std::nullopt;
    }
    if (font.width() != 8) {
        error = "the font is " + std::to_string(font.width()) + " dots wide, not 8";
        return std::nullopt;
    }
    const int h = font.height();
    picture p;
    p.width = s.cols * kCellWidth;
    p.height = s.rows * h;
    p.palette = vga_palette;
    p.pixels.assign(std::size_t(p.width) * std::size_t(p.height), 0);
    for (int y = 0; y < s.rows; ++y)
        for (int x = 0; x < s.cols; ++x) {
            // Two bytes a cell: on 80 columns, x = 3, y = 2 starts at byte 326.
            std::size_t at = (std::size_t(y) * std::size_t(s.cols) + std::size_t(x)) * 2;
            uint8_t ch = s.cells[at], attr = s.cells[at + 1];
            char32_t c = pc::cp437_to_unicode(ch);
            if (!font.has_glyph(c)) {
                char why[96];
                std::snprintf(why, sizeof why, "the font has no glyph for byte %02Xh (U+%04X)", ch,
                              unsigned(c));
                error = why;
                return std::nullopt;
            }
            // All four high bits select the background, so 1Eh is colour 14 on 1.
            const uint8_t fg = attr & 0x0F, bg = attr >> 4;
            const bool line_graphics = ch >= 0xC0 && ch <= 0xDF;
            const bool cursor_here =
                s.cursor != pc::cursor_shape::hidden && s.cursor_x == x && s.cursor_y == y;
            // The cursor: the two lines above the bottom one, or the whole cell for a block.
            const int cursor_top = s.cursor == pc::cursor_shape::block ? 0 : h - 3;
            // Lines count from 0, so a 16-line font has its underline cursor on 13 and 14.
            const int cursor_bottom = s.cursor == pc::cursor_shape::block ? h - 1 : h - 2;
            for (int gy = 0; gy < h; ++gy) {
                uint8_t* row = &p.pixels[std::size_t(y * h + gy) * std::size_t(p.width) +
                                         std::size_t(x * kCellWidth)];
                const bool cursor_line = cursor_here && gy >= cursor_top && gy <= cursor_bottom;
                for (int gx = 0; gx < kCellWidth; ++gx) {
                    // A dot past the glyph's eight repeats the last one for line graphics, so that
                    // horizontal lines join between cells; for other characters -1 leaves it
                    // background, unless the cursor covers it.
                    int from = gx < 8 ? gx : line_graphics ? 7 : -1;
                    bool on = cursor_line || (from >= 0 && font.pixel(c, from, gy));
                    row[gx] = on ? fg : bg;
                }
            }
        }
    return p;
}
