#include "tomehold/thbooks/casefold.h"

#include <array>

namespace {

// The letters of code page 437 beyond ASCII and what each folds to.
constexpr struct {
    unsigned char byte;
    const char* folded;
} kFolds[] = {
    {0x80, "c"},  {0x81, "u"}, {0x82, "e"}, {0x83, "a"},  {0x84, "a"},    {0x85, "a"},
    {0x86, "a"},  {0x87, "c"}, {0x88, "e"}, {0x89, "e"},  {0x8A, "e"},    {0x8B, "i"},
    {0x8C, "i"},  {0x8D, "i"}, {0x8E, "a"}, {0x8F, "a"},  {0x90, "e"},    {0x91, "ae"},
    {0x92, "ae"}, {0x93, "o"}, {0x94, "o"}, {0x95, "o"},  {0x96, "u"},    {0x97, "u"},
    {0x98, "y"},  {0x99, "o"}, {0x9A, "u"}, {0xA0, "a"},  {0xA1, "i"},    {0xA2, "o"},
    {0xA3, "u"},  {0xA4, "n"}, {0xA5, "n"}, {0xE1, "ss"}, {0xE4, "\xE5"}, {0xE8, "\xED"},
};

struct foldtable {
    std::array<std::string, 256> to;
    foldtable() {
        for (int b = 0; b < 256; ++b) to[b] = std::string(1, static_cast<char>(b));
        for (int b = 'A'; b <= 'Z'; ++b) to[b] = std::string(1, static_cast<char>(b - 'A' + 'a'));
        for (const auto& f : kFolds) to[f.byte] = f.folded;
    }
};

const foldtable kFold;

}  // namespace

std::string foldcase(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (char c : cp437) out += kFold.to[static_cast<unsigned char>(c)];
    return out;
}

bool holdsfolded(std::string_view text, std::string_view needle) {
    if (needle.empty()) return true;
    // Folded into one buffer, kept from call to call: a search of every field of every book
    // makes no allocation of its own.
    thread_local std::string folded;
    folded.clear();
    for (char c : text) folded += kFold.to[static_cast<unsigned char>(c)];
    return folded.find(needle) != std::string::npos;
}
