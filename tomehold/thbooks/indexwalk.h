// indexwalk: the books an index names, as record numbers in its key order: all of them from
// a key on, or those whose key is a text or begins with it. The index is one opened by the
// first read of a storereader, while that read lasts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/keyindex.h"

// Every entry in key order from the first whose key is at or after from (its first
// from.size() bytes compared; every entry when from is empty).
std::vector<int32_t> keyorder(keyindex& index, const std::string& from);

// The entries whose key is text (whole: padded with spaces to the key length, as the store
// pads its keys) or begins with text (a prefix, as the index finds a partial key), in key
// order. text is not empty.
std::vector<int32_t> keymatches(keyindex& index, const std::string& text, bool whole, int keylen);
