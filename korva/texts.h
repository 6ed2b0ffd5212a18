// The controls' texts: labels, options, fields and messages are NUL-terminated byte
// strings. Callers hold them as char or as unsigned char strings: the controls take both,
// and hand their own texts out as a `textptr`, which reads as either. Copies are taken from
// the heap without throwing.
#pragma once

#include <concepts>
#include <cstddef>
#include <memory>

namespace korva {

// A text a control hands out (a field's text or message); the bytes stay the control's.
class textptr {
  public:
    // No text (null).
    constexpr textptr() = default;
    constexpr textptr(char* p) : p_(p) {}  // the text at p (none: null)

    constexpr operator char*() const { return p_; }  // the text as a char string
    // The text as an unsigned char string.
    operator unsigned char*() const { return reinterpret_cast<unsigned char*>(p_); }
    constexpr operator void*() const { return p_; }                       // for memcpy and the like
    constexpr explicit operator bool() const { return p_ != nullptr; }    // whether there is a text
    constexpr char& operator*() const { return *p_; }                     // its first byte
    constexpr char& operator[](std::ptrdiff_t i) const { return p_[i]; }  // its byte i
    // Whether a is no text.
    friend constexpr bool operator==(textptr a, std::nullptr_t) { return a.p_ == nullptr; }

  private:
    char* p_ = nullptr;
};

// What the controls' overloads for texts take, and the bytes as char again.
namespace textarg {

// A text of any of the kinds the controls take: a char or unsigned char string, or a
// textptr.
template <class T>
concept any = std::same_as<T, const char*> || std::same_as<T, char*> ||
    std::same_as<T, const unsigned char*> || std::same_as<T, unsigned char*> ||
    std::same_as<T, textptr>;
// A text whose bytes may be written: a char or unsigned char string, or a textptr.
template <class T>
concept writable =
    std::same_as<T, char*> || std::same_as<T, unsigned char*> || std::same_as<T, textptr>;

//@{
// The text s as a const char string.
inline const char* chars(const char* s) {
    return s;
}
inline const char* chars(const unsigned char* s) {
    return reinterpret_cast<const char*>(s);
}
inline const char* chars(textptr s) {
    return s;
}
//@}
//@{
// The text s as a char string that may be written.
inline char* writable_chars(char* s) {
    return s;
}
inline char* writable_chars(unsigned char* s) {
    return reinterpret_cast<char*>(s);
}
inline char* writable_chars(textptr s) {
    return s;
}
//@}

}  // namespace textarg

// A heap copy of s (none is taken as empty); null when the heap is out.
std::unique_ptr<char[]> copystr(const char* s);
// A heap copy of s without its character at `at` (which points into s): a label or an
// option as drawn, without the `~` that marks its hot letter. Null when the heap is out.
std::unique_ptr<char[]> copywithout(const char* s, const char* at);

}  // namespace korva
