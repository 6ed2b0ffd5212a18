/*
 * Checks that a palette picture survives being written as PNG and read back, and that the bytes
 * follow the PNG layout and its checksums.
 */
#include "tools/pictures/png_file.h"

#include <gtest/gtest.h>

namespace {

picture sample(int w, int h) {
    picture p;
    p.width = w;
    p.height = h;
    p.palette = vga_palette;
    // Values stay within 0 to 15, which four bits hold. At width 9, pixel 10 is (70 + 1) % 16 = 7.
    for (int i = 0; i < w * h; ++i) p.pixels.push_back(uint8_t((i * 7 + i / w) % 16));
    return p;
}

TEST(PngFile, APictureComesBackPixelForPixelAtAnOddWidth) {
    // At 4 bits a pixel, an odd width leaves half of each row's last byte unused: 9 pixels take 5
    // bytes.
    for (int w : {1, 9, 27}) {
        picture p = sample(w, 3);
        std::string error;
        std::optional<picture> back = parse_png(png_bytes(p), error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, p) << w;
    }
}

TEST(PngFile, TheBytesAreThoseOfAPaletteImageWithTheRightChecksums) {
    std::vector<uint8_t> b = png_bytes(sample(9, 2));
    // 8 signature bytes and a 25-byte IHDR chunk make 33, enough for the fixed offsets below.
    ASSERT_GE(b.size(), 33u);
    EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "IHDR");
    EXPECT_EQ(b[24], 4) << "bit depth";
    EXPECT_EQ(b[25], 3) << "colour type: palette";
    EXPECT_EQ(std::string(b.end() - 8, b.end() - 4), "IEND");
    EXPECT_EQ(b, png_bytes(sample(9, 2))) << "the same picture, the same bytes";
    std::string error;
    b[20] ^= 1;  // the width
    EXPECT_FALSE(parse_png(b, error));
    EXPECT_EQ(error, "a chunk's CRC is wrong");
}

}  // namespace
