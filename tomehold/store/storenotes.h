// storenotes: what tomehold's start and thcheck say of a store besides its damage, once, in one
// line each, for the shop to act on: ISBNs that a store made before keeps with hyphens or
// spaces (found as typed and by their digits, but by every written form only once rewritten),
// and titles shared by several books while the editions setting is off (they stay; no new
// book may share a title).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/keyindex.h"
#include "tomehold/store/storesettings.h"

// The record numbers of the entries of the ISBN index at indexpath (keys of keylen bytes) whose
// keys are ISBNs not in digit form (isbn.h notindigitform), in record order: what `thbooks
// rewrite isbns` rewrites. Reads every entry of the file, for reading only.
std::vector<int32_t> notindigitrecords(const char* indexpath, size_t keylen);
// The titles (keys) that more than one entry of a title index holds. Walks every entry.
int32_t sharedkeycount(keyindex& titles);

// The command that rewrites stored ISBNs to their digits.
inline constexpr const char* kRewriteCommand = "thbooks rewrite isbns";

// The lines for these counts (none for a count of 0): "12 stored ISBNs are not in digit form;
// `thbooks rewrite isbns` rewrites them to their digits", "2 titles are shared by several books
// while editions is off: they stay, and no new book may share a title (`thbooks setting
// editions on` lets books share one)".
std::vector<std::string> storenotes(int32_t notindigits, int32_t sharedtitles,
                                    const storesettings& settings);
