// The key decoder on its own: every sequence of the key table, the description's key codes,
// Alt in both forms, and what a terminal (or a storm) may send that means no key.
#include <gtest/gtest.h>

#include <cctype>

#include "platform/terminal/ncurses.h"
#include "tests/terminal/decoder_support.h"

namespace {

using decoder_test::bytes;
using decoder_test::decode;
using decoder_test::utf8_decoder;

// One key: the bytes it arrives as and the code it must give. The bytes are a std::string and not
// a char pointer because Ctrl+@ is a zero byte, which would end a plain C string before it began.
struct sequence {
    const char* what;
    // Some literals in these tables are split in two because a \x escape takes in all the hex
    // digits that follow it: written in one piece, Esc and "a" would be the single escape 1BAh,
    // not two characters.
    std::string bytes;
    // From 300 up, subtracting 300 leaves the scan code: 359 for F1 is scan code 59, and 330 for
    // Alt+a is 30.
    int code;
};

// The keys as xterm sends them (cursor keys in both modes), and their library codes.
const sequence kXtermKeys[] = {
    {"Enter", "\r", 13},
    {"Tab", "\t", 9},
    {"Backspace as DEL", "\x7f", 8},
    {"Backspace as BS", "\b", 8},
    {"Space", " ", 32},
    {"a", "a", 97},
    {"Shift+a", "A", 65},
    {"z", "z", 122},
    {"7", "7", 55},
    {"~", "~", 126},
    {"Ctrl+A", "\x01", 1},
    {"Ctrl+C", "\x03", 3},
    {"Ctrl+O", "\x0f", 15},
    {"Ctrl+Q", "\x11", 17},
    {"Ctrl+S", "\x13", 19},
    {"Ctrl+Y", "\x19", 25},
    {"Ctrl+Z", "\x1a", 26},
    {"F1", "\x1bOP", 359},
    {"F2", "\x1bOQ", 360},
    {"F3", "\x1bOR", 361},
    {"F4", "\x1bOS", 362},
    {"F5", "\x1b[15~", 363},
    {"F6", "\x1b[17~", 364},
    {"F7", "\x1b[18~", 365},
    {"F8", "\x1b[19~", 366},
    {"F9", "\x1b[20~", 367},
    {"F10", "\x1b[21~", 368},
    {"F11", "\x1b[23~", 433},
    {"F12", "\x1b[24~", 434},
    {"Shift+F1", "\x1b[1;2P", 384},
    {"Shift+F5", "\x1b[15;2~", 388},
    {"Shift+F12", "\x1b[24;2~", 436},
    {"Ctrl+F1", "\x1b[1;5P", 394},
    {"Ctrl+F5", "\x1b[15;5~", 398},
    {"Ctrl+F12", "\x1b[24;5~", 438},
    {"Alt+F1", "\x1b[1;3P", 404},
    {"Alt+F3, marked as xterm's own", "\x1b[>1;3R", 406},
    {"Ctrl+F3, marked", "\x1b[>1;5R", 396},
    {"Ctrl+F5, marked", "\x1b[>15;5~", 398},
    {"Shift+F1, marked", "\x1b[>1;2P", 384},
    {"Alt+F3 as an Esc prefix", "\x1b\x1bOR", 406},
    {"Alt+F10", "\x1b[21;3~", 413},
    {"Alt+F12", "\x1b[24;3~", 440},
    {"Ctrl+Shift+F5 as Ctrl", "\x1b[15;6~", 398},
    {"Up", "\x1b[A", 372},
    {"Up, application mode", "\x1bOA", 372},
    {"Down", "\x1b[B", 380},
    {"Down, application mode", "\x1bOB", 380},
    {"Left", "\x1b[D", 375},
    {"Right", "\x1b[C", 377},
    {"Home", "\x1b[H", 371},
    {"Home, application mode", "\x1bOH", 371},
    {"Home as 1~", "\x1b[1~", 371},
    {"End", "\x1b[F", 379},
    {"End as 4~", "\x1b[4~", 379},
    {"PgUp", "\x1b[5~", 373},
    {"PgDn", "\x1b[6~", 381},
    {"Ins", "\x1b[2~", 382},
    {"Del", "\x1b[3~", 383},
    {"Shift+Tab", "\x1b[Z", 315},
    {"Shift+Up as Up", "\x1b[1;2A", 372},
    {"Ctrl+Up", "\x1b[1;5A", 441},
    {"Ctrl+Down", "\x1b[1;5B", 445},
    {"Ctrl+Left", "\x1b[1;5D", 415},
    {"Ctrl+Right", "\x1b[1;5C", 416},
    {"Ctrl+Home", "\x1b[1;5H", 419},
    {"Ctrl+End", "\x1b[1;5F", 417},
    {"Ctrl+PgUp", "\x1b[5;5~", 432},
    {"Ctrl+PgDn", "\x1b[6;5~", 418},
    {"Ctrl+Ins", "\x1b[2;5~", 446},
    {"Ctrl+Del", "\x1b[3;5~", 447},
    {"Alt+Up", "\x1b[1;3A", 452},
    {"Alt+Down", "\x1b[1;3B", 460},
    {"Alt+Left", "\x1b[1;3D", 455},
    {"Alt+Right", "\x1b[1;3C", 457},
    {"Alt+Home", "\x1b[1;3H", 451},
    {"Alt+End", "\x1b[1;3F", 459},
    {"Alt+PgUp", "\x1b[5;3~", 453},
    {"Alt+PgDn", "\x1b[6;3~", 461},
    {"Alt+Ins", "\x1b[2;3~", 462},
    {"Alt+Del", "\x1b[3;3~", 463},
    {"Alt+Up as an Esc prefix", "\x1b\x1b[A", 452},
    {"Alt+a",
     "\x1b"
     "a",
     330},
    {"Alt+x", "\x1bx", 345},
    {"Alt+Z", "\x1bZ", 344},
    {"Alt+m", "\x1bm", 350},
    {"Alt+q", "\x1bq", 316},
    {"Alt+1",
     "\x1b"
     "1",
     420},
    {"Alt+9",
     "\x1b"
     "9",
     428},
    {"Alt+0",
     "\x1b"
     "0",
     429},
    {"Alt+O, nothing after it", "\x1bO", 324},
    {"Alt+Backspace", "\x1b\x7f", 314},
    {"Alt+Backspace as BS", "\x1b\b", 314},
    {"Alt+Enter", "\x1b\r", 328},
    {"Alt+-", "\x1b-", 430},
    {"Alt+=", "\x1b=", 431},
    {"e acute in UTF-8", "\xc3\xa9", 130},
    {"light shade in UTF-8", "\xe2\x96\x91", 176},
    {"linux console F1", "\x1b[[A", 359},
    {"linux console F5", "\x1b[[E", 363},
    {"keypad 7, application mode", "\x1bOw", 55},
    {"keypad Enter, application mode", "\x1bOM", 13},
    {"Ctrl+@", std::string("\0", 1), 303},
};

// A plain key prints as its bare number, so comparing with this text also rules out extra events:
// "372" does not match "372 107", nor a key that carries a typed character, such as "65=U+00C0".
std::string expected(int code) {
    return std::to_string(code);
}

// Each row is one complete read that may expire, which settles the rows that are also the start of
// a longer one: "\x1bO" is Alt+O here only because no P follows to make it F1.
TEST(KeyDecoder, EverySequenceOfTheKeyTableGivesItsCode) {
    for (const sequence& s : kXtermKeys) {
        auto d = utf8_decoder();
        EXPECT_EQ(decode(d, bytes(s.bytes)), expected(s.code)) << s.what;
        // The same decoder is used again on purpose. Had it kept an Esc, this k would come out as
        // an Alt key, and had it kept an open sequence, the k could be swallowed as its end; only
        // a decoder back at its starting state gives 107.
        EXPECT_EQ(decode(d, bytes("k")), "107") << s.what << ": nothing left behind";
    }
}

// Cuts each sequence at the places inside it and feeds the two parts as separate reads. For F5,
// "\x1b[15~", the cuts after 2, 3 and 4 bytes are tried and the one after the Esc is skipped.
TEST(KeyDecoder, ASequenceSplitAcrossReadsGivesTheSameCode) {
    for (const sequence& s : kXtermKeys) {
        const std::string& in = s.bytes;
        // Starting at 1 and stopping short of the size leaves both parts with at least one byte; a
        // key of a single byte has no cut and passes through untested here.
        for (std::size_t cut = 1; cut < in.size(); ++cut) {
            // An Esc (or Esc O) at the very end of a read is complete, since ncurses has
            // waited for what follows it: a terminal's key is never cut there.
            if (in[cut - 1] == '\x1b' || (cut >= 2 && in.compare(cut - 2, 2, "\x1bO") == 0))
                continue;
            auto d = utf8_decoder();
            // keep_open matters: without it the first part could expire at the end of its read,
            // and the second part would then be read as separate keys.
            std::string first = decode(d, bytes(in.substr(0, cut)), true);
            std::string rest = decode(d, bytes(in.substr(cut)));
            // Whichever part gives the key, the joined text must be that one code. An event sent
            // too early by the first part would show up as an additional number in front of the
            // rest.
            EXPECT_EQ(first.empty() ? rest : first + " " + rest, expected(s.code))
                << s.what << " cut after " << cut << " bytes";
        }
    }
}

TEST(KeyDecoder, KeysTheDescriptionNamesArriveAsTheirCodes) {
    // KEY_MAX is the top of the ncurses key range, so these three match none of the KEY_ constants
    // below. The decoder can learn what they are only from the callback given to it.
    constexpr int kCtrlUpNamed = KEY_MAX + 10, kSuspend = KEY_MAX + 11, kUnknown = KEY_MAX + 12;
    struct {
        const char* what;
        // Plain ints, not a string passed through bytes(): ncurses key numbers do not fit in a
        // byte, and a row may mix them with bytes, as in Esc followed by KEY_UP.
        std::vector<int> values;
        const char* events;
    } cases[] = {
        {"Up", {KEY_UP}, "372"},
        {"scroll back as Up", {KEY_SR}, "372"},
        {"F1", {KEY_F(1)}, "359"},
        {"Shift+F1", {KEY_F(13)}, "384"},
        {"Ctrl+F1", {KEY_F(25)}, "394"},
        {"Alt+F1", {KEY_F(49)}, "404"},
        {"Backspace", {KEY_BACKSPACE}, "8"},
        {"keypad Enter", {KEY_ENTER}, "13"},
        {"Shift+Tab", {KEY_BTAB}, "315"},
        {"PgUp", {KEY_PPAGE}, "373"},
        {"PgDn", {KEY_NPAGE}, "381"},
        {"Ins", {KEY_IC}, "382"},
        {"Del", {KEY_DC}, "383"},
        {"Home", {KEY_HOME}, "371"},
        {"End", {KEY_END}, "379"},
        {"Esc and F3 is Alt+F3", {27, KEY_F(3)}, "406"},
        {"Esc and Up is Alt+Up", {27, KEY_UP}, "452"},
        {"Esc and Backspace is Alt+Backspace", {27, KEY_BACKSPACE}, "314"},
        {"a modified key by its sequence", {kCtrlUpNamed}, "441"},
        {"Esc before it adds Alt", {27, kCtrlUpNamed}, "452"},
        {"a key named by one byte is that byte", {kSuspend}, "26"},
        {"a key with no sequence is dropped", {kUnknown, 'k'}, "107"},
        {"a key breaks off a sequence", {27, '[', '1', KEY_UP}, "372"},
    };
    // The third constructor argument turns a key number into the bytes that key sends.
    // kCtrlUpNamed gives the Ctrl+Up sequence and so 441; with an Esc before it the result is 452,
    // the code of plain Alt+Up, so Alt takes precedence over Ctrl. kSuspend gives the one byte
    // 1Ah, which is 26.
    for (auto& c : cases) {
        pc::term::key_decoder d(true, true, [&](int code) -> std::string {
            return code == kCtrlUpNamed ? "\x1b[1;5A" : code == kSuspend ? "\x1a" : "";
        });
        EXPECT_EQ(decode(d, c.values), c.events) << c.what;
    }
}

// Like sequence, but with the whole line of events expected, since such input may give several
// keys, a refused one or none. The tests of control strings and C1 controls further down fill
// their own tables with it.
struct odd_input {
    const char* what;
    // A k at the end marks where the decoder stopped. For "\x1b[29~k", stopping before the ~ would
    // print 126 ahead of the 107, and reading one byte too far would lose the 107.
    std::string bytes;
    const char* events;
};

// What means no PC key is read to its end and dropped; the key typed after it is intact.
const odd_input kOdd[] = {
    {"a CSI key the PC lacks", "\x1b[29~k", "107"},
    {"Meta with Up", "\x1b[1;9Ak", "107"},
    {"a modifier past Meta", "\x1b[1;17Ak", "107"},
    {"Alt with a key the PC has none for", "\x1b;k", "107"},
    {"Alt with a space", "\x1b k", "107"},
    {"Alt with a control character", "\x1b\x01k", "107"},
    {"Alt with a UTF-8 character", "\x1b\xc3\xa9k", "107"},
    {"a terminal's mode report", "\x1b[?1036;2$yk", "107"},
    {"a cursor shape report", "\x1b[2 qk", "107"},
    {"parameters after an intermediate", "\x1b[ 12qk", "107"},
    {"a private marker in the middle", "\x1b[1?5Ak", "107"},
    {"more parameters than any key has", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18Ak",
     "107"},
    {"a number of more than six digits", "\x1b[1234567890~k", "107"},
    {"an SS3 final that is no key", "\x1bO~k", "107"},
    {"an SS3 modifier past Meta", "\x1bO99Pk", "107"},
    {"a linux function key past F5", "\x1b[[Zk", "107"},
    {"an Esc inside a sequence starts a new one", "\x1b[1;\x1b[A", "372"},
    {"a control character breaks a sequence off", "\x1b[12\rk", "13 107"},
    {"a UTF-8 character broken off", "\xe2\x96k", "107"},
    {"a UTF-8 lead byte before a plain key is dropped, never Alt", "\xe1k", "107"},
    // A character CP437 lacks is a refused key that names it (the program says so).
    {"a character CP437 lacks",
     "\xe2\x82\xac"
     "k",
     "refused=U+20AC 107"},
    {"a byte that starts nothing and no Alt key", "\x80k", "107"},
    // The PC's glyphs of control codes are text, never the control: a pasted note, inverse
    // bullet or house would be Enter, Backspace or Del. They cannot be typed: refused.
    {"the glyph of code 13", "\xe2\x99\xaak", "refused=U+266A 107"},
    {"the glyph of code 8", "\xe2\x97\x98k", "refused=U+25D8 107"},
    {"the glyph of code 127", "\xe2\x8c\x82k", "refused=U+2302 107"},
    {"two Escs alone", "\x1b\x1b", "27 27"},
    // Stray bytes in a UTF-8 locale: none is Alt and its lower bits (in Add Books C1h would
    // push Accept, C3h Clear).
    {"C1h, a lead byte of no character", "\xc1k", "107"},
    {"C3h cut short by the end of the read", "\xc3", ""},
    {"C3h cut short by a key", "\xc3k", "107"},
    {"FFh", "\xffk", "107"},
    {"a Latin-1 e acute", "\xe9k", "107"},
    {"a continuation byte alone", "\xa9k", "107"},
    {"a four-byte lead byte, then ASCII", "\xf0\x9fk", "107"},
    {"Alt+a as the 8th bit is no key", "\xe1", ""},
    // Cursor position reports: nobody's answer the program asked for.
    {"a cursor position report of row 1 is not F3", "\x1b[1;1Rk", "107"},
    {"nor Alt+F3", "\x1b[1;3Rk", "107"},
    {"nor Ctrl+F3", "\x1b[1;5Rk", "107"},
    {"a report of another row", "\x1b[12;40Rk", "107"},
    {"a report with the private mark (DECXCPR)", "\x1b[?1;3Rk", "107"},
    {"a report with no parameters", "\x1b[Rk", "107"},
    {"a marked key the PC lacks", "\x1b[>1;9Rk", "107"},
    {"another marked sequence is no key", "\x1b[>1;3Ak", "107"},
    {"a lone Esc", "\x1b", "27"},
    {"Esc Esc and a letter", "\x1b\x1bx", "27 345"},
};

TEST(KeyDecoder, SequencesThatMeanNoKeyAreReadWholeAndDropped) {
    for (const odd_input& c : kOdd) {
        // A new decoder for each row, because some rows end in the middle of a character, and what
        // is left open must not reach the next row.
        auto d = utf8_decoder();
        EXPECT_EQ(decode(d, bytes(c.bytes)), c.events) << c.what;
    }
}

// Three steps on one decoder: the start of a sequence is held open and must give nothing, a second
// decode lets it expire, and a third sends an ordinary key.
TEST(KeyDecoder, ASequenceWhoseRestNeverComesIsDroppedWhenItExpires) {
    // The starts stop at different depths: right after the introducer, within the parameters,
    // within a mouse report, after an SS3 modifier, and two bytes into a three-byte UTF-8
    // character.
    for (const char* start : {"\x1b[", "\x1b[1;5", "\x1b[<0;10", "\x1b[M!", "\x1bO5", "\xe2\x96"}) {
        auto d = utf8_decoder();
        EXPECT_EQ(decode(d, bytes(start), true), "") << start;
        EXPECT_EQ(decode(d, bytes("")), "") << start << ": dropped";
        // The A is chosen because it would complete several of these starts: after "\x1b[" it
        // would be Up, 372, and after "\x1b[1;5" it would be Ctrl+Up, 441. Getting 65 shows that
        // the start is gone.
        EXPECT_EQ(decode(d, bytes("A")), "65") << start << ": the next key is a key";
    }
}

// Control strings: each introducer in its 7-bit form, as the 8-bit byte and as the UTF-8
// character U+0080-U+009F, with every terminator it may have.
struct introducer {
    const char* what;
    // The three forms are tied together: the 8-bit byte is the letter after the Esc plus 40h, and
    // the UTF-8 form is C2h before that same byte. For OSC, "]" is 5Dh, so the others are 9Dh and
    // C2h 9Dh.
    std::string seven, eight, utf8;
    bool osc;  // BEL ends it
};
const introducer kIntroducers[] = {
    {"OSC", "\x1b]", "\x9d", "\xc2\x9d", true},  {"DCS", "\x1bP", "\x90", "\xc2\x90", false},
    {"SOS", "\x1bX", "\x98", "\xc2\x98", false}, {"PM", "\x1b^", "\x9e", "\xc2\x9e", false},
    {"APC", "\x1b_", "\x9f", "\xc2\x9f", false},
};
// A way to end a control string, with two flags that limit where it is tried. ST, CAN and SUB
// carry neither flag, so they are combined with each introducer in both encodings.
struct terminator {
    const char* what;
    std::string bytes;
    // C2h 9Ch is one character only to a decoder that reads UTF-8, and BEL is paired only with an
    // introducer whose osc is set.
    bool utf8_only, osc_only;
};
const terminator kTerminators[] = {
    {"ST", "\x1b\\", false, false},
    {"8-bit ST", "\x9c", false, false},
    {"ST as U+009C", "\xc2\x9c", true, false},
    {"BEL", "\x07", false, true},
    {"CAN", "\x18", false, false},
    {"SUB", "\x1a", false, false},
};
// What terminals put inside: answers to queries, a title with UTF-8 (whose middle bytes
// include 9Ch, which is no ST there), control characters, a paste marker.
const std::string kTexts[] = {
    "11;rgb:0000/0000/0000", ">|XTerm(379)",          "hi", "1$r2 q", "2;t\xc3\xa9 \xe2\x9c\x9c t",
    "a\tb\rc\x01",           "\x1b[200~ is no paste", "",
};

// Builds introducer, text, terminator and a k for each combination that applies, and expects the k
// alone. A missed terminator would swallow the k, while a string ended too early would type the
// rest of its text: with "hi", 104 and 105 would come before the 107.
TEST(KeyDecoder, ControlStringsAreDroppedWholeWithEveryIntroducerAndTerminator) {
    for (bool utf8 : {true, false})
        for (const introducer& in : kIntroducers)
            for (const terminator& t : kTerminators) {
                if ((t.utf8_only && !utf8) || (t.osc_only && !in.osc)) continue;
                for (const std::string& text : kTexts) {
                    // Inside a string an Esc ends it and begins the next sequence: no text
                    // holds one but the paste marker, which is cut off by it (and then its
                    // rest is keys, as a terminal would read it).
                    if (text.find('\x1b') != std::string::npos) continue;
                    // Pointers to the members, not copies, so that the skip below and the failure
                    // message can tell by address which form is being tried.
                    for (const std::string* form : {&in.seven, &in.eight, &in.utf8}) {
                        if (form == &in.utf8 && !utf8) continue;
                        // Outside UTF-8 the title's bytes are read one by one: a 9Ch in it
                        // ends the string there, as it would on such a terminal.
                        if (!utf8 && text.find('\x9c') != std::string::npos) continue;
                        // Built directly because utf8_decoder() fixes the first argument, UTF-8 or
                        // not, at true, and this loop needs both.
                        pc::term::key_decoder d(utf8, true);
                        std::string in_bytes = *form + text + t.bytes + "k";
                        EXPECT_EQ(decode(d, bytes(in_bytes)), "107")
                            << in.what << " + '" << text << "' + " << t.what
                            << (utf8 ? ", UTF-8" : ", 8-bit locale")
                            << (form == &in.seven   ? ", 7-bit"
                                : form == &in.eight ? ", 8-bit byte"
                                                    : ", UTF-8 character");
                    }
                }
            }
}

// Holds the string open between two reads, as the key test does, but over control strings in
// 7-bit, 8-bit and UTF-8 form. Wherever the cut falls, neither part may let a piece of the string
// through as keys.
TEST(KeyDecoder, AControlStringSplitAcrossReadsIsStillDroppedWhole) {
    const std::string strings[] = {
        "\x1b]11;rgb:0000/0000/0000\x1b\\",
        "\x1bP>|XTerm(379)\x1b\\",
        "\x1bXhi\x1b\\",
        "\x1b]2;title\x07",
        "\xc2\x9d"
        "2;t\xc3\xa9\xe2\x9c\x9c\xc2\x9c",
        "\x9f"
        "G;OK\x9c",
        "\x1b_Gi=1;OK\x18",
    };
    for (const std::string& str : strings) {
        // The k is added before cutting, so that one of the cuts falls exactly behind the
        // terminator: the first read then holds the whole string and the second only the key.
        std::string in = str + "k";
        for (std::size_t cut = 1; cut < in.size(); ++cut) {
            // ESC and an introducer at the very end of a read is Alt and that letter (a
            // terminal's answer is never cut there), and so is ESC P or ESC X and one letter
            // (an answer begins with a digit or a sign); nor after an Esc (see the key tests).
            if (in[cut - 1] == '\x1b' || (cut == 2 && in[0] == '\x1b')) continue;
            // For "\x1bXhi", a first read of "\x1bXh" is Alt+X and an h, "345 104", so that cut is
            // left out. The version answer stays in, as the third byte of "\x1bP>" is no letter.
            // The cast is needed because isalpha is undefined for negative values.
            if (cut == 3 && in[0] == '\x1b' && (in[1] == 'P' || in[1] == 'X') &&
                std::isalpha(static_cast<unsigned char>(in[2])))
                continue;
            auto d = utf8_decoder();
            std::string first = decode(d, bytes(in.substr(0, cut)), true);
            std::string rest = decode(d, bytes(in.substr(cut)));
            EXPECT_EQ(first.empty() ? rest : first + " " + rest, "107")
                << "string " << testing::PrintToString(str) << " cut after " << cut << " bytes";
        }
    }
}

TEST(KeyDecoder, AnOverlongControlStringIsDroppedAsItStreams) {
    // A megabyte of OSC, fed in reads of 4 KiB as the host reads: open all along, no key.
    auto d = utf8_decoder();
    // Feeds the decoder directly instead of through decode, which would let the string expire
    // after the first read. One vector collects the events of the whole stream, so a key that
    // slips out at any point is still there at the end.
    std::vector<pc::input_event> out;
    for (int c : bytes("\x1b]52;c;")) d.feed(c, out);
    for (int read = 0; read < 256; ++read) {
        // Capital letters are keys in their own right: if the decoder gave up on the string
        // partway, they would show up as codes from 65 to 90.
        for (int i = 0; i < 4096; ++i) d.feed('A' + i % 26, out);
        // True from idle means that something is still unfinished. 256 reads of 4096 bytes make
        // 1,048,576 bytes, and after each of them the string must still be waiting for its end.
        EXPECT_TRUE(d.idle(out)) << "still open after read " << read;
    }
    for (int c : bytes("\x07k")) d.feed(c, out);
    // Marks the end of the last read, as decode would; the result is not needed, since the BEL has
    // closed the string.
    d.idle(out);
    EXPECT_EQ(decoder_test::text_of(out), "107");
}

TEST(KeyDecoder, WhatEndsOrCutsAControlStringIsReadAsItself) {
    // ESC P and ESC X are both Alt keys and introducers, and what follows in the same read
    // decides. Nothing or a single letter makes them keys, "\x1bPa" giving "325 97"; a digit or a
    // second letter makes them the start of a string, which gives no key.
    const odd_input cases[] = {
        {"an Esc inside begins the next sequence", "\x1b]2;title\x1b[A", "372"},
        {"ESC P alone is Alt+P", "\x1bP", "325"},
        {"ESC X alone is Alt+X", "\x1bX", "345"},
        {"ESC P and a letter in one read is Alt+P, then the letter", "\x1bPa", "325 97"},
        {"ESC X and a capital", "\x1bXQ", "345 81"},
        {"ESC P and a digit begins an answer", "\x1bP1", ""},
        {"ESC P and two letters is a string", "\x1bPab", ""},
        {"ESC ] alone is no key", "\x1b]", ""},
        {"its rest never came: dropped", "\x1b]11;rgb:00", ""},
        {"an Esc at the end, the rest never came: dropped", "\x1bPabc\x1b", ""},
        {"two strings in a row", "\x1b]0;a\x07\x1bP1$r0 q\x1b\\k", "107"},
        {"Esc Esc before a string: a lone Esc, then the string", "\x1b\x1b]0;a\x07k", "27 107"},
    };
    for (const odd_input& c : cases) {
        auto d = utf8_decoder();
        EXPECT_EQ(decode(d, bytes(c.bytes)), c.events) << c.what;
        // Several rows leave a string open, and the decode above lets it expire. If it stayed
        // open, this k would be taken as more of its text.
        EXPECT_EQ(decode(d, bytes("k")), "107") << c.what << ": the next key is a key";
    }
    pc::term::key_decoder d(true, true);
    std::vector<pc::input_event> out;
    // Fed without idle or expire, so the title is still open when the next value arrives.
    for (int c : bytes("\x1b]2;title")) d.feed(c, out);
    // KEY_UP is a key number and not a byte, so it cannot be part of the title: the decoder has to
    // abandon the string and report the key at once, without waiting for a terminator.
    d.feed(KEY_UP, out);
    EXPECT_EQ(decoder_test::text_of(out), "372") << "a key ncurses read ends the string";
}

TEST(KeyDecoder, The8BitC1ControlsAreReadWithTheirParametersAndDropped) {
    // These introducers never lead to a key, unlike their 7-bit forms: "\x1b[A" is 372, but 9Bh
    // and A give nothing. 8Dh and 88h are Enter and Backspace with the top bit set; taking that
    // bit for Alt would give 328 and 314.
    const odd_input cases[] = {
        {"CSI: a cursor position report",
         "\x9b"
         "1;3Rk",
         "107"},
        {"CSI: even a key in the 8-bit form",
         "\x9b"
         "Ak",
         "107"},
        {"CSI: a private mode report", "\x9b?1036;2$yk", "107"},
        {"CSI as U+009B",
         "\xc2\x9b"
         "1;3Rk",
         "107"},
        {"CSI: an SGR mouse report", "\x9b<0;10;5Mk", "107"},
        {"CSI: the linux console's F1", "\x9b[Ak", "107"},
        {"SS3 and its final", "\x8fPk", "107"},
        {"SS3 with a modifier",
         "\x8f"
         "5Pk",
         "107"},
        {"SS2 and a character", "\x8eXk", "107"},
        {"SS3 as U+008F", "\xc2\x8fPk", "107"},
        {"ST alone", "\x9ck", "107"},
        {"a C1 control with nothing behind it as U+0085", "\xc2\x85k", "107"},
        {"IND, a C1 control alone", "\x84k", "107"},
        {"a CSI broken off by a control character",
         "\x9b"
         "12\rk",
         "13 107"},
        {"8Dh alone is no key (not Alt+Enter)", "\x8dk", "107"},
        {"88h alone is no key (not Alt+Backspace)", "\x88k", "107"},
        {"a paste marker in the 8-bit form is no paste",
         "\x9b"
         "200~\rk",
         "13 107"},
    };
    // Both kinds of decoder must give the same events for a row, since a single byte from 80h to
    // 9Fh is a C1 control to either of them.
    for (bool utf8 : {true, false})
        for (const odd_input& c : cases) {
            std::string in = c.bytes;
            // A row that starts with C2h spells its control as a two-byte UTF-8 character, which
            // has no meaning to a decoder that reads bytes one by one.
            if (!utf8 && in[0] == '\xc2') continue;
            pc::term::key_decoder d(utf8, true);
            EXPECT_EQ(decode(d, bytes(in)), c.events) << c.what << (utf8 ? "" : ", 8-bit locale");
        }
}

TEST(KeyDecoder, TheAnswersTheHostAsksForAreReadOnlyWhileItWaitsForThem) {
    struct {
        const char* what;
        std::string bytes;
        // The number in front of " q", or -1 when no usable answer was read. The digit before "$r"
        // does not decide: "0$r6 q" still gives 6, and leaving the number out gives 0.
        int style;
        bool attributes;
    } cases[] = {
        {"a blinking block", "\x1bP1$r1 q\x1b\\", 1, false},
        {"a steady underline", "\x1bP1$r4 q\x1b\\", 4, false},
        {"the default", "\x1bP1$r0 q\x1b\\", 0, false},
        {"the number left out", "\x1bP1$r q\x1b\\", 0, false},
        {"valid said as 0, as some terminals do", "\x1bP0$r6 q\x1b\\", 6, false},
        {"in the 8-bit form",
         "\x90"
         "1$r2 q\x9c",
         2, false},
        {"a request the terminal refused", "\x1bP0$r\x1b\\", -1, false},
        {"another setting's answer", "\x1bP1$r0m\x1b\\", -1, false},
        {"cut short by CAN", "\x1bP1$r2 q\x18", -1, false},
        {"longer than any such answer", "\x1bP1$r2 q" + std::string(40, ' ') + " q\x1b\\", -1,
         false},
        {"the primary device attributes", "\x1b[?62;22c", -1, true},
        {"both, as the host asks them", "\x1bP1$r2 q\x1b\\\x1b[?1;2c", 2, true},
        {"an answer after the attributes is late", "\x1b[?1;2c\x1bP1$r4 q\x1b\\", -1, true},
    };
    for (auto& c : cases) {
        // Runs each answer twice, with the host waiting and not waiting. In both runs it must be
        // consumed without a key; only in the first may it be stored.
        for (bool asked : {true, false}) {
            auto d = utf8_decoder();
            // Has to come before the bytes: the wait is checked as an answer is read, so the same
            // input leaves the style at -1 when it is off.
            d.expect_replies(asked);
            EXPECT_EQ(decode(d, bytes(c.bytes + "k")), "107") << c.what << ": no key";
            EXPECT_EQ(d.replies().cursor_style, asked ? c.style : -1) << c.what << asked;
            // The device attributes also close the wait. That is why the last row, where the style
            // answer comes after them, expects -1 even though it was asked for.
            EXPECT_EQ(d.replies().attributes, asked && c.attributes) << c.what << asked;
        }
    }
    // The other answers of the start-up queries: bracketed paste's mode, the version.
    auto d = utf8_decoder();
    d.expect_replies(true);
    // The attributes come last because they end the wait. The mode is the number after the
    // semicolon, here 2, and the version is the text between ">|" and ST.
    EXPECT_EQ(decode(d, bytes("\x1b[?2004;2$y\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62c")), "");
    EXPECT_EQ(d.replies().paste_mode, 2);
    EXPECT_EQ(d.replies().version, "kitty(0.26.5)");
    EXPECT_FALSE(d.expecting_replies()) << "the attributes end the wait";
    // Had these been accepted, the mode would change from 2 to 0 and the version to "other".
    EXPECT_EQ(decode(d, bytes("\x1b[?2004;0$y\x1bP>|other\x1b\\")), "");
    EXPECT_EQ(d.replies().paste_mode, 2) << "later answers are dropped";
    EXPECT_EQ(d.replies().version, "kitty(0.26.5)");
}

// Wraps the text in the bracketed paste markers, 200~ before and 201~ after. The text goes in
// unchanged, so a row can put escape sequences or even a second start marker inside a paste.
std::string paste(const std::string& text) {
    return "\x1b[200~" + text + "\x1b[201~";
}

// A character typed that code page 437 lacks is never dropped without a word: a letter comes
// as its nearest letters, each key naming what was typed; anything else as a refused key
// that names it. Split anywhere across reads, the same.
TEST(KeyDecoder, ALetterCodePage437LacksIsTypedAsItsNearestLettersAndAnyOtherIsRefused) {
    // In the expected text the number is the key delivered and U+ the character typed: A grave is
    // "65=U+00C0", an A that remembers its accent. The oe ligature becomes two keys, 111 and 101,
    // and both name U+0153.
    struct {
        const char* what;
        std::string bytes;
        const char* events;
    } cases[] = {
        {"A grave", "\xc3\x80", "65=U+00C0"},
        {"o stroke, O stroke", "\xc3\xb8\xc3\x98", "111=U+00F8 79=U+00D8"},
        {"oe ligature", "\xc5\x93", "111=U+0153 101=U+0153"},
        {"l stroke", "\xc5\x82", "108=U+0142"},
        {"a with circumflex and hook above", "\xe1\xba\xa9", "97=U+1EA9"},
        {"e acute, which CP437 has", "\xc3\xa9", "130"},
        {"the euro sign", "\xe2\x82\xac", "refused=U+20AC"},
        {"an en dash", "\xe2\x80\x93", "refused=U+2013"},
        {"a note, a glyph of a control code", "\xe2\x99\xaa", "refused=U+266A"},
        {"a Cyrillic letter", "\xd0\x96", "refused=U+0416"},
        {"Alt with A grave: no PC key", "\x1b\xc3\x80k", "107"},
    };
    for (const auto& c : cases) {
        auto d = utf8_decoder();
        EXPECT_EQ(decode(d, bytes(c.bytes)), c.events) << c.what;
        for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
            // A first read that ends in Esc would be the Esc key itself, 27, so Alt with A grave
            // is not cut there.
            if (c.bytes[cut - 1] == '\x1b') continue;
            auto e = utf8_decoder();
            std::string first = decode(e, bytes(c.bytes.substr(0, cut)), true);
            std::string rest = decode(e, bytes(c.bytes.substr(cut)));
            // Two characters can fall into different reads: o stroke and O stroke cut after 2
            // bytes give "111=U+00F8" and "79=U+00D8", and the joining space restores the expected
            // line.
            EXPECT_EQ(first.empty() ? rest : first + " " + rest, c.events)
                << c.what << " cut after " << cut;
        }
    }
}

TEST(KeyDecoder, APasteTypesOnlyTheTextItHolds) {
    // A control character in a paste is dropped alone and a recognised sequence as a whole: Esc
    // and x leave the x, 120, but "\x1b[A" between two letters leaves nothing of itself, not even
    // the A.
    struct {
        const char* what;
        std::string bytes;
        const char* events;
    } cases[] = {
        {"an ISBN", paste("978-0131103627"), "57 55 56 45 48 49 51 49 49 48 51 54 50 55"},
        {"Esc, Enter, Tab and a newline inside are dropped",
         paste("a\x1b"
               "b\rc\td\ne"),
         "97 98 99 100 101"},
        {"an Alt sequence inside types its letter", paste("\x1bx"), "120"},
        {"a cursor key's sequence inside is dropped", paste("a\x1b[A\x1bOBb"), "97 98"},
        {"a function key's sequence inside is dropped", paste("a\x1b[15;5~b"), "97 98"},
        {"UTF-8 as typed: e acute, light shade", paste("\xc3\xa9\xe2\x96\x91"), "130 176"},
        {"a letter CP437 lacks as its nearest letters, as typed", paste("\xc3\x80\xc5\x93"),
         "65=U+00C0 111=U+0153 101=U+0153"},
        {"a character CP437 lacks is refused, as typed",
         paste("\xe2\x82\xac"
               "1"),
         "refused=U+20AC 49"},
        {"a character CP437 shows as a control code is refused", paste("\xe2\x99\xaa!"),
         "refused=U+266A 33"},
        {"C1 controls inside are dropped",
         paste("\xc2\x9b"
               "1\xc2\x85"),
         "49"},
        {"DEL and Ctrl+Z inside are dropped",
         paste("a\x7f\x1a"
               "b"),
         "97 98"},
        {"a paste marker inside is dropped", paste("a\x1b[200~b"), "97 98"},
        {"the keys after the end are keys again", paste("x") + "\r\x1b[A", "120 13 372"},
        {"an empty paste", paste("") + "k", "107"},
        {"two pastes in a row", paste("a") + paste("b"), "97 98"},
    };
    for (auto& c : cases) {
        auto d = utf8_decoder();
        EXPECT_EQ(decode(d, bytes(c.bytes)), c.events) << c.what;
        EXPECT_FALSE(d.pasting()) << c.what;
    }
}

TEST(KeyDecoder, APasteSplitAcrossReadsTypesTheSameText) {
    // Of this paste only 1, e acute and x are text, so with the key behind it the line is "49 130
    // 120 107". The cuts fall inside both markers, the two-byte character and the cursor sequence.
    std::string in = paste("1\x1b\r\xc3\xa9\x1b[Ax") + "k";
    for (std::size_t cut = 1; cut < in.size(); ++cut) {
        // Only the Esc of the start marker is skipped. Within the paste a read may end in an Esc,
        // even that of the end marker, and it must then wait for the rest instead of becoming 27.
        if (in[cut - 1] == '\x1b' && cut == 1) continue;  // a lone Esc (see the key tests)
        auto d = utf8_decoder();
        std::string first = decode(d, bytes(in.substr(0, cut)), true);
        std::string rest = decode(d, bytes(in.substr(cut)));
        EXPECT_EQ(first.empty()  ? rest
                  : rest.empty() ? first
                                 : first + " " + rest,
                  "49 130 120 107")
            << "cut after " << cut << " bytes";
    }
}

TEST(KeyDecoder, APasteWhoseEndNeverComesEndsWhenItExpires) {
    auto d = utf8_decoder();
    // keep_open leaves the paste running after the read; its text has already been delivered, and
    // the Enter in it is dropped.
    EXPECT_EQ(decode(d, bytes("\x1b[200~ab\r"), true), "97 98");
    EXPECT_TRUE(d.pasting());
    EXPECT_EQ(decode(d, bytes("")), "") << "expired";
    EXPECT_FALSE(d.pasting());
    // Enter was dropped two reads earlier and Up would be dropped in a paste as well, so "13 372"
    // shows that keys act as keys again.
    EXPECT_EQ(decode(d, bytes("\r\x1b[A")), "13 372") << "keys again";
}

TEST(KeyDecoder, APasteDeliversAtMostItsBoundAndTheKeyAfterIt) {
    auto d = utf8_decoder();
    std::vector<pc::input_event> out;
    // Parentheses, not braces, make this a count and a fill character: the bound plus 1000
    // letters.
    std::string text(pc::term::key_decoder::kMostPasted + 1000, 'z');
    for (int c : bytes(paste(text) + "k")) d.feed(c, out);
    // The 1000 letters past the bound are dropped and the k adds one event. An ASSERT, because
    // out.back() below must not be called on an empty vector.
    ASSERT_EQ(out.size(), std::size_t(pc::term::key_decoder::kMostPasted) + 1);
    EXPECT_EQ(decoder_test::text_of({out.back()}), "107");
    // Starts a sequence and breaks it off with a key number. Only the last event is compared,
    // since the vector still holds the whole paste.
    d.feed(27, out);
    d.feed('[', out);
    d.feed(KEY_UP, out);
    EXPECT_EQ(decoder_test::text_of({out.back()}), "372") << "a key ncurses read is a key";
}

TEST(KeyDecoder, InAPasteAKeyNcursesReadIsDropped) {
    auto d = utf8_decoder();
    std::vector<pc::input_event> out;
    // Fed value by value, because the paste has to stay open while key numbers, which a string of
    // bytes cannot carry, arrive in its middle.
    for (int c : bytes("\x1b[200~a")) d.feed(c, out);
    d.feed(KEY_UP, out);
    d.feed(KEY_F(1), out);
    for (int c : bytes("b\x1b[201~")) d.feed(c, out);
    // The same key that was dropped three lines of input earlier now gives 372, since the end
    // marker has been read.
    d.feed(KEY_UP, out);
    EXPECT_EQ(decoder_test::text_of(out), "97 98 372");
}

TEST(KeyDecoder, OutsideUtf8AHighByteIsTheLetterOfTheLocalesEncodingOrNothing) {
    // Latin-1's letters where CP437 has them: e acute 82h, a with diaeresis 84h, the pound
    // 9Ch; its multiplication sign CP437 lacks.
    pc::term::eight_bit_letters latin1{};
    // The table is indexed by the byte minus 80h and holds the code page 437 byte: E9h goes to
    // entry 69h, which holds 82h, so the key comes out as 130. An entry not set here means no
    // letter, which is why D7h gives no event.
    latin1[0xE9 - 0x80] = 0x82;
    latin1[0xE4 - 0x80] = 0x84;
    latin1[0xA3 - 0x80] = 0x9C;
    pc::term::key_decoder d(false, true, {}, latin1);
    EXPECT_EQ(decode(d, bytes("\xe9\xe4\xa3\xd7k")), "130 132 156 107");
    EXPECT_EQ(decode(d, bytes("\x1b\xe9k")), "107") << "Alt with a letter the PC has no key for";
    // The paste goes through the same table: E9h and A3h come out as 130 and 156, while D7h has no
    // letter and the Enter is a control character.
    EXPECT_EQ(decode(d, bytes("\x1b[200~\xe9\xd7\r\xa3\x1b[201~")), "130 156") << "pasted";
    // No table is given here. E1h and F8h are a and x with the top bit set, and reading that bit
    // as Alt would give 330 and 345; nothing may come before the 107.
    pc::term::key_decoder ascii(false, true);  // the C locale: no letters from 80h
    EXPECT_EQ(decode(ascii, bytes("\xe1\xf8\xb1\xa0\xffk")), "107") << "never Alt";
    EXPECT_EQ(decode(ascii, bytes("\x9b"
                                  "1;3Rk")),
              "107")
        << "C1 controls as in UTF-8";
}

// Keys and the mouse apart: a key behind a press whose release has not come lets the
// buttons up first, as the PC's poll would read no key while one is down.
TEST(KeyDecoder, AKeyWhileAButtonIsHeldLetsTheButtonsUpFirst) {
    // Mouse reports count cells from 1 and events from 0, so "0;10;5M" is "down0@9,4". Adding 32
    // to the button marks a move, a final m is a release, and button 2 of a report prints as 1.
    struct {
        const char* what;
        std::string bytes;
        // The releases come before the key, at the last cell reported and in button order. When
        // the real release arrives later it adds nothing, so a press has one release in the line.
        const char* events;
    } cases[] = {
        {"a key behind a press", "\x1b[<0;10;5Mk", "down0@9,4 up0@9,4 107"},
        {"at the last cell reported", "\x1b[<0;10;5M\x1b[<32;12;6M\x1b[1;3A",
         "down0@9,4 move@11,5 up0@11,5 452"},
        {"two buttons held", "\x1b[<0;1;1M\x1b[<2;1;1M\r",
         "down0@0,0 down1@0,0 up0@0,0 up1@0,0 13"},
        {"the late release is no second release", "\x1b[<0;3;3Mk\x1b[<0;3;3m",
         "down0@2,2 up0@2,2 107"},
        {"a key after the release needs nothing", "\x1b[<0;3;3M\x1b[<0;3;3mk",
         "down0@2,2 up0@2,2 107"},
        {"an Alt key",
         "\x1b[<0;3;3M\x1b"
         "a",
         "down0@2,2 up0@2,2 330"},
        {"a paste's text", "\x1b[<0;3;3M\x1b[200~x\x1b[201~", "down0@2,2 up0@2,2 120"},
        {"no key, no release", "\x1b[<0;3;3M\x1b]0;title\x07", "down0@2,2"},
    };
    for (auto& c : cases) {
        auto d = utf8_decoder();
        // The end of the read alone releases nothing: in the last row the title string is no key,
        // and the button is still down when decode returns.
        EXPECT_EQ(decode(d, bytes(c.bytes)), c.events) << c.what;
    }
}

}  // namespace
