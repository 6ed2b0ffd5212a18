#include "tomehold/thbooks/casefold.h"

#include <array>

namespace {

// Capital and small letters of code page 437 beyond ASCII.
constexpr unsigned char kPairs[][2] = {
    {0x80, 0x87},  // Ç ç
    {0x9A, 0x81},  // Ü ü
    {0x90, 0x82},  // É é
    {0x8E, 0x84},  // Ä ä
    {0x8F, 0x86},  // Å å
    {0x92, 0x91},  // Æ æ
    {0x99, 0x94},  // Ö ö
    {0xA5, 0xA4},  // Ñ ñ
    {0xE4, 0xE5},  // Σ σ
    {0xE8, 0xED},  // Φ φ
};

struct foldtable {
    std::array<unsigned char, 256> small{};
    foldtable() {
        for (int b = 0; b < 256; ++b) small[b] = static_cast<unsigned char>(b);
        for (int b = 'A'; b <= 'Z'; ++b) small[b] = static_cast<unsigned char>(b - 'A' + 'a');
        for (const auto& p : kPairs) small[p[0]] = p[1];
    }
};

const foldtable kFold;

}  // namespace

unsigned char foldbyte(unsigned char b) {
    return kFold.small[b];
}

std::string foldcase(std::string_view cp437) {
    std::string out(cp437);
    for (char& c : out) c = static_cast<char>(foldbyte(static_cast<unsigned char>(c)));
    return out;
}

bool holdsfolded(std::string_view text, std::string_view needle) {
    if (needle.empty()) return true;
    if (needle.size() > text.size()) return false;
    const auto first = static_cast<unsigned char>(needle[0]);
    for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
        if (foldbyte(static_cast<unsigned char>(text[i])) != first) continue;
        size_t k = 1;
        while (k < needle.size() && foldbyte(static_cast<unsigned char>(text[i + k])) ==
                                        static_cast<unsigned char>(needle[k]))
            ++k;
        if (k == needle.size()) return true;
    }
    return false;
}
