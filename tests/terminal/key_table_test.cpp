// The description's keys the host looks for itself: only those the decoder would not read
// as the same key from their bytes, never the form of a cursor position report, found whole
// or waited for when a read ends inside one.
#include "platform/terminal/key_table.h"

#include <gtest/gtest.h>

#include "platform/terminal/ncurses.h"
#include "tests/terminal/decoder_support.h"

namespace {

using pc::term::key_table;

key_table rxvt_like() {
    return key_table(
        {
            {"\x1b[A", KEY_UP},        // read the same from its bytes: left to the decoder
            {"\x7f", KEY_BACKSPACE},   // a single byte: the decoder's
            {"\x1b[a", KEY_SR},        // rxvt's Shift+Up: the decoder reads no key from it
            {"\x1b[7~", KEY_HOME},     // read the same
            {"\x1b[1;3R", KEY_F(51)},  // xterm's Alt+F3, the form of a position report
            {"\x1b[M", KEY_MOUSE},     // the mouse prefix: the decoder reads reports itself
            {"\x1b[11^", KEY_F(25)},   // rxvt's Ctrl+F1
        },
        [] { return decoder_test::utf8_decoder(); });
}

TEST(KeyTable, OnlyTheKeysTheDecoderWouldNotReadAsThemselvesAreKept) {
    key_table t = rxvt_like();
    std::vector<std::string> kept;
    for (const key_table::entry& e : t.entries()) kept.push_back(e.bytes);
    EXPECT_EQ(kept, (std::vector<std::string>{"\x1b[a", "\x1b[11^"}));
}

TEST(KeyTable, AKeyIsFoundWholeOrWaitedForWhenItsBytesAreCut) {
    key_table t = rxvt_like();
    struct {
        const char* what;
        std::string bytes;
        key_table::found result;
        int code;
        std::size_t length;
    } cases[] = {
        {"whole", "\x1b[a", key_table::found::whole, KEY_SR, 3},
        {"whole, with more behind it", "\x1b[11^k", key_table::found::whole, KEY_F(25), 5},
        {"cut: its rest may come", "\x1b[1", key_table::found::partial, 0, 0},
        {"an Esc alone may begin one", "\x1b", key_table::found::partial, 0, 0},
        {"no such key", "\x1b[B", key_table::found::none, 0, 0},
        {"a position report", "\x1b[1;3R", key_table::found::none, 0, 0},
    };
    for (auto& c : cases) {
        int code = 0;
        std::size_t length = 0;
        auto* p = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(t.match(p, c.bytes.size(), code, length), c.result) << c.what;
        if (c.result == key_table::found::whole) {
            EXPECT_EQ(code, c.code) << c.what;
            EXPECT_EQ(length, c.length) << c.what;
        }
    }
}

}  // namespace
