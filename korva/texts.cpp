/*
 * Copies NUL-terminated texts into buffers the caller owns, giving a null pointer when the
 * allocation fails.
 */
#include "korva/texts.h"

#include <cstring>
#include <new>

namespace korva {

std::unique_ptr<char[]> copystr(const char* s) {
    if (s == nullptr) s = "";
    const std::size_t n = std::strlen(s);
    std::unique_ptr<char[]> p(new (std::nothrow) char[n + 1]);
    if (p) std::memcpy(p.get(), s, n + 1);
    return p;
}

std::unique_ptr<char[]> copywithout(const char* s, const char* at) {
    const std::size_t n = std::strlen(s), before = std::size_t(at - s);
    // Dropping one character leaves room for the NUL: "~Save" has length 5, and "Save" with its
    // NUL takes 5 bytes.
    std::unique_ptr<char[]> p(new (std::nothrow) char[n]);
    if (!p) return p;
    std::memcpy(p.get(), s, before);
    std::memcpy(p.get() + before, at + 1, n - before);  // the rest and its NUL
    return p;
}

}  // namespace korva
