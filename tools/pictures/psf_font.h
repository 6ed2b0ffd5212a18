// A console font in the PC Screen Font format (PSF 1 or 2, gzip-compressed or not) with its
// Unicode table: each glyph is found by the character it shows, so a font in any order can
// draw code page 437.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class psf_font {
  public:
    // The font in `path`; empty, with the reason in `error`, when the file cannot be read or
    // is not a PSF font with a Unicode table.
    static std::optional<psf_font> load(const std::string& path, std::string& error);
    // The same from the bytes of an uncompressed font file.
    static std::optional<psf_font> parse(const std::vector<uint8_t>& bytes, std::string& error);

    int width() const { return width_; }
    int height() const { return height_; }
    // Whether pixel (x, y) of the glyph that shows `c` is set; false for a character the font
    // has no glyph for (see has_glyph).
    bool has_glyph(char32_t c) const { return glyph_of_.count(c) != 0; }
    bool pixel(char32_t c, int x, int y) const;

  private:
    int width_ = 0, height_ = 0;
    int row_bytes_ = 0;
    std::vector<uint8_t> glyphs_;                 // glyph after glyph, rows top to bottom
    std::unordered_map<char32_t, int> glyph_of_;  // the first glyph that shows a character
};
