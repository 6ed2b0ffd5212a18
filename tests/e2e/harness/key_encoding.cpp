/*
 * Turns a key name such as "Ctrl+Left" into the bytes a terminal sends. Modifier prefixes are
 * stripped first; what is left is either one character, encoded here, or a named key handed to the
 * emulator. Both ways end in the same output buffer.
 */
#include "tests/e2e/harness/key_encoding.h"

#include <cctype>
#include <stdexcept>
#include <utility>

namespace e2e {

void encode_key(VTerm* vt, const std::string& full, std::string& out) {
    int mod = VTERM_MOD_NONE;
    std::string name = full;
    // Passes repeat until no prefix matches, so the order of modifiers is free: "Alt+Ctrl+x" loses
    // "Alt+" in the first pass and "Ctrl+" in the second.
    for (bool more = true; more;) {
        more = false;
        for (auto [prefix, m] : {std::pair{"Shift+", VTERM_MOD_SHIFT},
                                 {"Ctrl+", VTERM_MOD_CTRL},
                                 {"Alt+", VTERM_MOD_ALT}}) {
            std::string p = prefix;
            // The name must be longer than the prefix, so at least one character is left to name
            // the key.
            if (name.size() > p.size() && name.compare(0, p.size(), p) == 0) {
                mod |= m;
                name = name.substr(p.size());
                more = true;
            }
        }
    }
    if (name == "Space") name = " ";
    if (name.size() == 1) {
        // Characters as xterm sends them: Ctrl makes the control byte, Alt puts Esc before.
        char c = name[0];
        if (mod & VTERM_MOD_SHIFT) c = char(std::toupper(static_cast<unsigned char>(c)));
        // Ctrl+c gives 'C' - 'A' + 1 = 3; Ctrl+Space and Ctrl+@ give a zero byte, which
        // std::string holds like any other.
        if (mod & VTERM_MOD_CTRL) {
            if (c == ' ' || c == '@')
                c = 0;
            else if (std::isalpha(static_cast<unsigned char>(c)))
                c = char(std::toupper(static_cast<unsigned char>(c)) - 'A' + 1);
            else
                throw std::invalid_argument("no control character for " + full);
        }
        if (mod & VTERM_MOD_ALT) out += '\033';
        out += c;
        return;
    }
    static const std::pair<const char*, VTermKey> kKeys[] = {
        {"Enter", VTERM_KEY_ENTER}, {"Esc", VTERM_KEY_ESCAPE},
        {"Tab", VTERM_KEY_TAB},     {"Backspace", VTERM_KEY_BACKSPACE},
        {"Home", VTERM_KEY_HOME},   {"End", VTERM_KEY_END},
        {"PgUp", VTERM_KEY_PAGEUP}, {"PgDn", VTERM_KEY_PAGEDOWN},
        {"Ins", VTERM_KEY_INS},     {"Del", VTERM_KEY_DEL},
        {"Up", VTERM_KEY_UP},       {"Down", VTERM_KEY_DOWN},
        {"Left", VTERM_KEY_LEFT},   {"Right", VTERM_KEY_RIGHT},
    };
    VTermKey key = VTERM_KEY_NONE;
    for (auto [n, k] : kKeys)
        if (name == n) key = k;
    if (key == VTERM_KEY_NONE && name.size() >= 2 && name[0] == 'F' &&
        std::isdigit(static_cast<unsigned char>(name[1]))) {
        int n = std::stoi(name.substr(1));
        // Numbers outside 1 to 12 leave the key unset, so "F13" ends in the exception below.
        if (n >= 1 && n <= 12) key = VTermKey(VTERM_KEY_FUNCTION(n));
    }
    if (key == VTERM_KEY_NONE) throw std::invalid_argument("no key is named " + full);
    // The encoder writes through the emulator's output callback, which is to append to `out`.
    vterm_keyboard_key(vt, key, VTermModifier(mod));
}

}  // namespace e2e
