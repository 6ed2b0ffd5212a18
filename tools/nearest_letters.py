#!/usr/bin/python3
# Writes platform/cp437_nearest.cpp: for each Latin letter that code page 437 lacks, the
# nearest letters it has, and the letter in words, from the Unicode character names of
# Python's unicodedata. Run from the repository's root:
#   /usr/bin/python3 tools/nearest_letters.py > platform/cp437_nearest.cpp
import re
import unicodedata

cp437 = {bytes([b]).decode("cp437") for b in range(0x80, 0x100)} | {chr(b) for b in range(0x20, 0x7F)}

# Letters of their own, written with other letters; the digraphs as the two letters.
OWN = {
    "SHARP S": "SS", "DOTLESS I": "I", "DOTLESS J": "J", "THORN": "TH", "ETH": "D",
    "ENG": "N", "KRA": "K", "LONG S": "S", "LJ": "LJ", "NJ": "NJ", "DZ": "DZ",
}
TITLECASE = {0x01C5: "Dz", 0x01C8: "Lj", 0x01CB: "Nj", 0x01F2: "Dz"}


def nearest(code):
    c = chr(code)
    if c in cp437 or not unicodedata.category(c).startswith("L"):
        return None
    name = unicodedata.name(c, "")
    if code in TITLECASE:
        base = TITLECASE[code]
        return base, base + " with caron" if "CARON" in name else base
    m = re.match(r"LATIN (SMALL|CAPITAL) (LETTER|LIGATURE) (.*)$", name)
    if not m:
        return None
    small, kind, rest = m.group(1) == "SMALL", m.group(2), m.group(3)
    w = re.match(r"([A-Z]{1,2}) WITH (.*)$", rest)
    if kind == "LETTER" and w:
        base, what = w.group(1), w.group(2).lower()
    elif kind == "LETTER" and rest in OWN:
        base, what = OWN[rest], ("" if small else "capital ") + rest.lower()
    elif kind == "LIGATURE" and re.match(r"^[A-Z]{2}$", rest):
        base, what = rest, "ligature"
    else:
        return None
    if small:
        base = base.lower()
    words = base + " with " + what if w else (base + " " + what if kind == "LIGATURE" else what)
    # AE is a letter of the code page: Æ and æ, not two letters.
    instead = base.replace("AE", "\x92").replace("ae", "\x91")
    return instead, words


def cstring(s):
    return '"' + "".join(c if 0x20 <= ord(c) < 0x7F and c not in '"\\' else "\\x%02X" % ord(c) for c in s) + '"'


rows = []
for code in list(range(0x00C0, 0x0250)) + list(range(0x1E00, 0x1F00)):
    n = nearest(code)
    if n:
        rows.append((code, n[0], n[1]))

print("// Made by tools/nearest_letters.py from the Unicode character names; do not edit by hand.")
print("// Each Latin letter code page 437 lacks, by its code point: the nearest letters the code")
print("// page has (its bytes) and the letter in words.")
print("#include <algorithm>")
print()
print('#include "platform/cp437.h"')
print()
print("namespace pc {")
print("namespace {")
print()
print("struct nearrow {")
print("    char32_t c;")
print("    const char* instead;")
print("    const char* what;")
print("};")
print()
print("constexpr nearrow kNearest[] = {")
for code, instead, what in rows:
    print("    {0x%04X, %s, %s}," % (code, cstring(instead), cstring(what)))
print("};")
print()
print("}  // namespace")
print()
print("nearest_letter cp437_nearest(char32_t c) {")
print("    const auto* end = kNearest + sizeof kNearest / sizeof kNearest[0];")
print("    const auto* at =")
print("        std::lower_bound(kNearest, end, c, [](const nearrow& r, char32_t v) { return r.c < v; });")
print("    if (at == end || at->c != c) return {};")
print("    return {at->instead, at->what};")
print("}")
print()
print("}  // namespace pc")
