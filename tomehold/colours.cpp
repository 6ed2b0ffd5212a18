#include "tomehold/colours.h"

#include <cstring>

// Colours are the PC's 0 to 15 (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
// 7 light grey, 8 dark grey, ... 14 yellow, 15 white); backgrounds stay within 0 to 7, which
// every display shows as a background.
const colourscheme colourschemes[kColourSchemes] = {
    // White on blue windows with cyan bars on a light grey desk.
    {
        .name = "classic",
        .option = "~Classic",
        .desktop = {15, 7},
        .bars = {15, 1},
        .icons = 10,
        .menu = {.frame = {15, 1}, .text = 15, .bar = {0, 3}, .hot = 14, .title = {15, 1}},
        .form = {.frame = {15, 1},
                 .title = {0, 3},
                 .labels = {15, 1},
                 .fields = {15, 3},
                 .current = {15, 0},
                 .message = {15, 5},
                 .line = 15},
        .formbuttons = {.face = {0, 2}, .highlight = {15, 2}, .hot = 14},
        .dialogbuttons = {.face = {0, 2}, .highlight = {14, 2}, .hot = 15},
        .error = {.frame = {14, 4}, .title = {15, 4}, .text = {15, 4}},
        .about = {.frame = {15, 3}, .title = {15, 3}, .text = {0, 3}},
        .confirm = {.frame = {15, 4}, .title = {15, 4}, .text = {15, 4}},
        .list = {.frame = {15, 1}, .title = {0, 3}, .rows = 15, .bar = {0, 3}},
        .viewer = {.frame = {15, 1}, .title = {0, 3}, .text = 15, .heading = {14, 1}},
    },
    // Only the attributes a monochrome display has: normal (light grey on black), intense
    // (white), reverse (black on light grey) and intense reverse. Windows are black on a
    // reverse desk.
    {
        .name = "monochrome",
        .option = "~Monochrome",
        .desktop = {0, 7},
        .bars = {15, 0},
        .icons = 15,
        .menu = {.frame = {15, 0}, .text = 7, .bar = {0, 7}, .hot = 15, .title = {15, 0}},
        .form = {.frame = {15, 0},
                 .title = {0, 7},
                 .labels = {7, 0},
                 .fields = {0, 7},
                 .current = {15, 0},
                 .message = {0, 7},
                 .line = 7},
        .formbuttons = {.face = {0, 7}, .highlight = {15, 7}, .hot = 15},
        .dialogbuttons = {.face = {0, 7}, .highlight = {15, 7}, .hot = 15},
        .error = {.frame = {15, 0}, .title = {15, 0}, .text = {15, 0}},
        .about = {.frame = {7, 0}, .title = {15, 0}, .text = {7, 0}},
        .confirm = {.frame = {15, 0}, .title = {15, 0}, .text = {15, 0}},
        .list = {.frame = {15, 0}, .title = {0, 7}, .rows = 7, .bar = {0, 7}},
        .viewer = {.frame = {15, 0}, .title = {0, 7}, .text = 7, .heading = {15, 0}},
    },
    // White and yellow on black; what is highlighted or heads a window black on light grey or
    // cyan, or white on blue: each pair far apart in brightness.
    {
        .name = "high-contrast",
        .option = "~High contrast",
        .desktop = {15, 0},
        .bars = {0, 7},
        .icons = 15,
        .menu = {.frame = {15, 0}, .text = 15, .bar = {15, 1}, .hot = 14, .title = {14, 0}},
        .form = {.frame = {15, 0},
                 .title = {15, 1},
                 .labels = {15, 0},
                 .fields = {0, 7},
                 .current = {0, 3},
                 .message = {14, 0},
                 .line = 15},
        .formbuttons = {.face = {0, 7}, .highlight = {0, 3}, .hot = 1},
        .dialogbuttons = {.face = {0, 7}, .highlight = {0, 3}, .hot = 1},
        .error = {.frame = {14, 0}, .title = {14, 0}, .text = {15, 0}},
        .about = {.frame = {15, 0}, .title = {15, 0}, .text = {15, 0}},
        .confirm = {.frame = {14, 0}, .title = {14, 0}, .text = {15, 0}},
        .list = {.frame = {15, 0}, .title = {15, 1}, .rows = 15, .bar = {15, 1}},
        .viewer = {.frame = {15, 0}, .title = {15, 1}, .text = 15, .heading = {14, 0}},
    },
    // Black on light grey windows with red hot letters on a cyan desk.
    {
        .name = "paper",
        .option = "~Paper",
        .desktop = {0, 3},
        .bars = {0, 7},
        .icons = 15,
        .menu = {.frame = {0, 7}, .text = 0, .bar = {0, 2}, .hot = 4, .title = {0, 7}},
        .form = {.frame = {0, 7},
                 .title = {15, 1},
                 .labels = {0, 7},
                 .fields = {0, 3},
                 .current = {15, 1},
                 .message = {15, 4},
                 .line = 0},
        .formbuttons = {.face = {0, 2}, .highlight = {15, 2}, .hot = 14},
        .dialogbuttons = {.face = {0, 2}, .highlight = {14, 2}, .hot = 15},
        .error = {.frame = {15, 4}, .title = {15, 4}, .text = {15, 4}},
        .about = {.frame = {1, 7}, .title = {0, 7}, .text = {0, 7}},
        .confirm = {.frame = {15, 4}, .title = {15, 4}, .text = {15, 4}},
        .list = {.frame = {0, 7}, .title = {15, 1}, .rows = 0, .bar = {0, 2}},
        .viewer = {.frame = {0, 7}, .title = {15, 1}, .text = 0, .heading = {1, 7}},
    },
};

namespace {

int inuse = 0;

}  // namespace

const colourscheme& colours() {
    return colourschemes[inuse];
}

int colournumber() {
    return inuse;
}

void usecolours(int i) {
    if (i >= 0 && i < kColourSchemes) inuse = i;
}

int colourbyname(const char* name) {
    for (int i = 0; i < kColourSchemes; ++i)
        if (std::strcmp(colourschemes[i].name, name) == 0) return i;
    return -1;
}
