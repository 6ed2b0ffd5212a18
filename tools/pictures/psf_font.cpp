#include "tools/pictures/psf_font.h"

#include <zlib.h>

namespace {

uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// PSF 1: 2 magic bytes, mode, glyph height; 256 (512 with mode bit 0) glyphs 8 wide; with
// mode bit 1 a table of 16-bit characters per glyph, each list ended by FFFFh, where FFFEh
// starts the sequences of several characters that the glyph also shows.
constexpr uint8_t kPsf1[2] = {0x36, 0x04};
// PSF 2: 4 magic bytes, then version, header size, flags, glyph count, bytes per glyph,
// height and width, 32 bits each; with flag bit 0 a table of UTF-8 characters per glyph,
// each list ended by FFh, where FEh starts the sequences.
constexpr uint8_t kPsf2[4] = {0x72, 0xB5, 0x4A, 0x86};

// The next character of a UTF-8 run, or -1 on a malformed one.
long next_utf8(const std::vector<uint8_t>& b, std::size_t& at, std::size_t end) {
    uint8_t lead = b[at++];
    int more = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (more < 0 || at + std::size_t(more) > end) return -1;
    long c = more == 0 ? lead : lead & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        if ((b[at] & 0xC0) != 0x80) return -1;
        c = c << 6 | (b[at++] & 0x3F);
    }
    return c;
}

}  // namespace

std::optional<psf_font> psf_font::load(const std::string& path, std::string& error) {
    gzFile f = gzopen(path.c_str(), "rb");  // reads an uncompressed file as it is
    if (f == nullptr) {
        error = path + ": cannot be opened";
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    int n;
    while ((n = gzread(f, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    bool bad = n < 0;
    gzclose(f);
    if (bad) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    std::optional<psf_font> font = parse(bytes, error);
    if (!font) error = path + ": " + error;
    return font;
}

std::optional<psf_font> psf_font::parse(const std::vector<uint8_t>& b, std::string& error) {
    psf_font font;
    std::size_t count = 0, glyph_bytes = 0, table = 0;
    bool psf2 = false;
    if (b.size() >= 4 && b[0] == kPsf1[0] && b[1] == kPsf1[1]) {
        if ((b[2] & 0x02) == 0) {
            error = "the font has no Unicode table";
            return std::nullopt;
        }
        count = (b[2] & 0x01) ? 512 : 256;
        font.width_ = 8;
        font.height_ = b[3];
        glyph_bytes = font.height_;
        table = 4 + count * glyph_bytes;
        font.row_bytes_ = 1;
    } else if (b.size() >= 32 && std::equal(kPsf2, kPsf2 + 4, b.begin())) {
        psf2 = true;
        if ((le32(b, 12) & 1) == 0) {
            error = "the font has no Unicode table";
            return std::nullopt;
        }
        count = le32(b, 16);
        glyph_bytes = le32(b, 20);
        font.height_ = int(le32(b, 24));
        font.width_ = int(le32(b, 28));
        font.row_bytes_ = (font.width_ + 7) / 8;
        if (font.width_ <= 0 || font.height_ <= 0 || count == 0 || count > 65536 ||
            glyph_bytes != std::size_t(font.row_bytes_) * std::size_t(font.height_) ||
            glyph_bytes > 4096) {
            error = "the PSF 2 header is not that of a font";
            return std::nullopt;
        }
        table = le32(b, 8) + count * glyph_bytes;
    } else {
        error = "not a PSF font";
        return std::nullopt;
    }
    if (font.height_ == 0 || table > b.size()) {
        error = "the font ends before its glyphs do";
        return std::nullopt;
    }
    font.glyphs_.assign(b.begin() + std::ptrdiff_t(table - count * glyph_bytes),
                        b.begin() + std::ptrdiff_t(table));

    std::size_t at = table;
    for (std::size_t g = 0; g < count; ++g) {
        bool sequences = false;
        for (;;) {
            long c;
            if (psf2) {
                if (at >= b.size()) break;
                uint8_t v = b[at];
                if (v == 0xFF) {
                    ++at;
                    break;
                }
                if (v == 0xFE) {
                    sequences = true;
                    ++at;
                    continue;
                }
                c = next_utf8(b, at, b.size());
                if (c < 0) {
                    error = "the Unicode table is not UTF-8";
                    return std::nullopt;
                }
            } else {
                if (at + 2 > b.size()) break;
                c = long(b[at]) | long(b[at + 1]) << 8;
                at += 2;
                if (c == 0xFFFF) break;
                if (c == 0xFFFE) {
                    sequences = true;
                    continue;
                }
            }
            // A character on its own names the glyph; one within a sequence does not.
            if (!sequences) font.glyph_of_.emplace(char32_t(c), int(g));
        }
    }
    return font;
}

bool psf_font::pixel(char32_t c, int x, int y) const {
    auto it = glyph_of_.find(c);
    if (it == glyph_of_.end() || x < 0 || x >= width_ || y < 0 || y >= height_) return false;
    std::size_t row =
        std::size_t(it->second) * std::size_t(row_bytes_ * height_) + std::size_t(y * row_bytes_);
    return (glyphs_[row + std::size_t(x / 8)] >> (7 - x % 8)) & 1;
}
