// casefold: texts of code page 437 compared as a reader would look for a word in any field:
// without regard to case or accents. Each letter folds to its small base letter: A-Z to
// a-z, the accented letters of the code page to the letter under the accent (É é ê ë è to
// e, Ç ç to c, Ñ ñ to n, ...), ß to ss and Æ æ to ae; the Greek capitals it has in both
// cases (Σ, Φ) to their small forms. "emile" finds "Émile", "marquez" finds "Márquez".
#pragma once

#include <string>
#include <string_view>

// The text with every letter folded.
std::string foldcase(std::string_view cp437);
// Whether text holds needle (already folded), the text's letters folded.
bool holdsfolded(std::string_view text, std::string_view foldedneedle);
