// same_picture: whether two PNG pictures of text screens show the same pixels.
//
//   same_picture COMMITTED MADE   exit 0 the same; 1 they differ, naming the first cell
//                                 (9 by 16 dots) that does; 2 one cannot be read
#include <cstdio>
#include <optional>
#include <string>

#include "tools/pictures/png_file.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: same_picture COMMITTED MADE\n");
        return 2;
    }
    std::string error;
    std::optional<picture> a = read_png(argv[1], error);
    std::optional<picture> b = a ? read_png(argv[2], error) : std::nullopt;
    if (!a || !b) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (*a == *b) return 0;
    if (a->width != b->width || a->height != b->height) {
        std::printf("%s is %dx%d, what the program shows now %dx%d\n", argv[1], a->width, a->height,
                    b->width, b->height);
    } else if (a->palette != b->palette) {
        std::printf("%s has other colours than what the program shows now\n", argv[1]);
    } else {
        std::size_t i = 0;
        while (a->pixels[i] == b->pixels[i]) ++i;
        int x = int(i % std::size_t(a->width)), y = int(i / std::size_t(a->width));
        std::printf("%s differs from what the program shows now, first at column %d, row %d\n",
                    argv[1], x / kCellWidth + 1, y / 16 + 1);
    }
    return 1;
}
