// Small console fonts made in memory, for the tests of the font reader and the renderer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pictures_test {

// One glyph of an 8-dot-wide font: its rows, top to bottom, and the characters it shows
// (as UTF-8, each alone; a sequence is written after FEh in `sequence`).
struct glyph8 {
    std::vector<uint8_t> rows;
    std::vector<std::string> shows;
    std::string sequence;
};

inline void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A PSF 2 font of the glyphs given, `height` rows of 8 dots each.
inline std::vector<uint8_t> psf2(int height, const std::vector<glyph8>& glyphs) {
    std::vector<uint8_t> b = {0x72, 0xB5, 0x4A, 0x86};
    put32(b, 0);   // version
    put32(b, 32);  // header size
    put32(b, 1);   // flags: a Unicode table
    put32(b, uint32_t(glyphs.size()));
    put32(b, uint32_t(height));  // bytes per glyph
    put32(b, uint32_t(height));
    put32(b, 8);
    for (const glyph8& g : glyphs)
        for (int y = 0; y < height; ++y) b.push_back(y < int(g.rows.size()) ? g.rows[y] : 0);
    for (const glyph8& g : glyphs) {
        for (const std::string& s : g.shows) b.insert(b.end(), s.begin(), s.end());
        if (!g.sequence.empty()) {
            b.push_back(0xFE);
            b.insert(b.end(), g.sequence.begin(), g.sequence.end());
        }
        b.push_back(0xFF);
    }
    return b;
}

}  // namespace pictures_test
