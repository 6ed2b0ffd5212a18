// casefold: letters of code page 437 compared without regard to case, for finding a text in
// any field. Case pairs are the letters the code page has in both cases: A-Z and a-z, and
// Ç ç, Ü ü, É é, Ä ä, Å å, Æ æ, Ö ö, Ñ ñ, Σ σ, Φ φ. Accents count: "e" does not find "é".
// A letter the code page has in one case only (à, ß, ÿ, ...) matches itself alone.
#pragma once

#include <string>
#include <string_view>

// The byte with every letter in its small form.
unsigned char foldbyte(unsigned char b);
// The text with every letter in its small form.
std::string foldcase(std::string_view cp437);
// Whether text holds needle (already folded), letters compared in their small forms.
bool holdsfolded(std::string_view text, std::string_view foldedneedle);
