// image: a saved rectangle of cells, len rows of wid cells (character, attribute), row after
// row with no gaps, in a heap buffer it owns. An image remembers no position.
#pragma once

#include <cstdint>

struct image {
    int16_t len = 0;           // rows
    int16_t wid = 0;           // cells a row
    uint8_t* cells = nullptr;  // none when empty
};
