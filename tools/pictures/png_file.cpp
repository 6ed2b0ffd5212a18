/*
 * Writes a picture in one narrow form of PNG and reads that form back. png_bytes packs the pixels
 * two to a byte and lays the chunks out in order; write_png puts the result in a file. read_png
 * loads a file for parse_png, which checks each chunk as it comes, gathers the compressed data and
 * unpacks it only after the end chunk. Both directions size their rows with row_bytes, so packing
 * and unpacking must change together.
 */
#include "tools/pictures/png_file.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG numbers are big-endian, so the top byte goes first: 720 is pushed as 00 00 02 D0.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

uint32_t get32(const uint8_t* b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

// A chunk: length, type, data, and the CRC of type and data.
void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, uint32_t(data.size()));
    std::size_t from = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, uint32_t(crc32(0, out.data() + from, uInt(out.size() - from))));
}

// The + 1 inside the brackets rounds an odd width up to a whole byte: width 5 gives 1 + 3 = 4
// bytes.
std::size_t row_bytes(int width) {
    return 1 + (std::size_t(width) + 1) / 2;  // the filter byte, then two pixels a byte
}

}  // namespace

std::vector<uint8_t> png_bytes(const picture& p) {
    std::vector<uint8_t> out(kSignature, kSignature + 8);
    std::vector<uint8_t> ihdr;
    put32(ihdr, uint32_t(p.width));
    put32(ihdr, uint32_t(p.height));
    ihdr.insert(ihdr.end(), {4, 3, 0, 0, 0});  // 4 bits, palette, deflate, no filters, no interlace
    put_chunk(out, "IHDR", ihdr);
    std::vector<uint8_t> plte;
    for (const auto& c : p.palette) plte.insert(plte.end(), c.begin(), c.end());
    put_chunk(out, "PLTE", plte);

    // The zero fill sets each row's filter byte to 0 and lets the loop OR pixels in. The left
    // pixel of a pair takes the high half: 3 then 12 make the byte 3Ch.
    std::vector<uint8_t> raw(row_bytes(p.width) * std::size_t(p.height), 0);
    for (int y = 0; y < p.height; ++y) {
        uint8_t* row = &raw[std::size_t(y) * row_bytes(p.width) + 1];
        for (int x = 0; x < p.width; ++x)
            row[x / 2] |=
                uint8_t((p.pixels[std::size_t(y) * std::size_t(p.width) + std::size_t(x)] & 0x0F)
                        << (x % 2 == 0 ? 4 : 0));
    }
    // compressBound gives the worst case to allocate; compress2 replaces it with the size used,
    // and the resize drops the tail.
    uLongf packed_size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION);
    packed.resize(packed_size);
    put_chunk(out, "IDAT", packed);
    put_chunk(out, "IEND", {});
    return out;
}

bool write_png(const std::string& path, const picture& p, std::string& error) {
    std::vector<uint8_t> bytes = png_bytes(p);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    f.close();
    // Closing flushes the buffer, so this one test also catches an open or write that failed
    // earlier.
    if (!f) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

std::optional<picture> read_png(const std::string& path, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = path + ": cannot be opened";
        return std::nullopt;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                               std::istreambuf_iterator<char>());
    std::optional<picture> p = parse_png(bytes, error);
    if (!p) error = path + ": " + error;
    return p;
}

std::optional<picture> parse_png(const std::vector<uint8_t>& b, std::string& error) {
    if (b.size() < 8 || std::memcmp(b.data(), kSignature, 8) != 0) {
        error = "not a PNG file";
        return std::nullopt;
    }
    picture p;
    bool header = false, palette = false, end = false;
    std::vector<uint8_t> packed;
    std::size_t at = 8;
    while (!end) {
        // Even an empty chunk takes 12 bytes: length, type and CRC, 4 each.
        if (at + 12 > b.size()) {
            error = "the file ends inside a chunk";
            return std::nullopt;
        }
        uint32_t length = get32(&b[at]);
        // The test above keeps this subtraction from going below zero, and subtracting avoids a
        // sum that a huge length could wrap.
        if (length > b.size() - at - 12) {
            error = "the file ends inside a chunk";
            return std::nullopt;
        }
        const uint8_t* type = &b[at + 4];
        const uint8_t* data = &b[at + 8];
        if (get32(data + length) != uint32_t(crc32(0, type, length + 4))) {
            error = "a chunk's CRC is wrong";
            return std::nullopt;
        }
        std::string name(reinterpret_cast<const char*>(type), 4);
        // A header or palette chunk of another length falls through to the last branch and is
        // refused there.
        if (name == "IHDR" && length == 13) {
            p.width = int(get32(data));
            p.height = int(get32(data + 4));
            // A size of 80000000h or more becomes a negative int and fails the <= 0 tests; the
            // upper limit bounds the buffers allocated below.
            if (std::memcmp(data + 8, "\x04\x03\x00\x00\x00", 5) != 0 || p.width <= 0 ||
                p.height <= 0 || p.width > 16384 || p.height > 16384) {
                error = "not a 4-bit palette picture without interlace";
                return std::nullopt;
            }
            header = true;
        } else if (name == "PLTE" && length == 48) {
            for (int i = 0; i < 16; ++i)
                for (int k = 0; k < 3; ++k) p.palette[i][k] = data[i * 3 + k];
            palette = true;
        } else if (name == "IDAT") {
            // PNG lets one zlib stream be split over several IDAT chunks, so they are joined
            // before unpacking.
            packed.insert(packed.end(), data, data + length);
        } else if (name == "IEND") {
            end = true;
        } else {
            error = "a chunk this writer does not write: " + name;
            return std::nullopt;
        }
        at += 12 + length;
    }
    if (!header || !palette) {
        error = "no header or no 16-colour palette";
        return std::nullopt;
    }
    std::vector<uint8_t> raw(row_bytes(p.width) * std::size_t(p.height));
    uLongf raw_size = uLongf(raw.size());
    // uncompress reads the room from raw_size and leaves the count written in it. Too much data
    // makes it fail; too little can still return Z_OK, which the size comparison catches.
    if (uncompress(raw.data(), &raw_size, packed.data(), uLong(packed.size())) != Z_OK ||
        raw_size != raw.size()) {
        error = "the picture data does not unpack to the picture's size";
        return std::nullopt;
    }
    p.pixels.resize(std::size_t(p.width) * std::size_t(p.height));
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = &raw[std::size_t(y) * row_bytes(p.width)];
        if (row[0] != 0) {
            error = "row " + std::to_string(y) + " is filtered";
            return std::nullopt;
        }
        // The shift binds tighter than the mask: 3Ch gives 3 for an even x and 12 for an odd one.
        for (int x = 0; x < p.width; ++x)
            p.pixels[std::size_t(y) * std::size_t(p.width) + std::size_t(x)] =
                uint8_t(row[1 + x / 2] >> (x % 2 == 0 ? 4 : 0) & 0x0F);
    }
    return p;
}
