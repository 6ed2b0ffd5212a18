// The controls' texts: labels, options, fields and messages are NUL-terminated byte
// strings, copied to the heap without throwing.
#pragma once

#include <memory>

// A heap copy of s (none is taken as empty); null when the heap is out.
std::unique_ptr<char[]> copystr(const char* s);
// A heap copy of s without its character at `at` (which points into s): a label or an
// option as drawn, without the `~` that marks its hot letter. Null when the heap is out.
std::unique_ptr<char[]> copywithout(const char* s, const char* at);
