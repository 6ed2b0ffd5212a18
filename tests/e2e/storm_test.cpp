// A seeded storm of input into each program through the terminal: random keys, mouse
// reports (SGR and X10, any button, any cell, coordinates far off the screen), malformed and
// truncated sequences, stray bytes and resizes. A program the storm ends (a random Esc or
// Alt+F3 does) must have ended with status 0 and the terminal restored, and is started
// again; after the storm the keys that end the program must end it the same way, and
// tomehold's table and indexes must agree.
//
// KORVA_STORM_EVENTS sets the events per program (a bounded round by default); KORVA_STORM_SEED
// the seed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "storage/dbtable.h"
#include "storage/keyindex.h"
#include "tests/e2e/harness/pty_session.h"
#include "tests/support/temp_workdir.h"

namespace {

long env_number(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != 0 ? std::atol(v) : fallback;
}

// Keys as xterm sends them, the editing and function keys with every modifier.
const char* const kKeys[] = {
    "\r",        "\t",        "\x7f",      "\b",        "\x1b[A",     "\x1b[B",     "\x1b[C",
    "\x1b[D",    "\x1bOA",    "\x1bOB",    "\x1b[H",    "\x1b[F",     "\x1b[2~",    "\x1b[3~",
    "\x1b[5~",   "\x1b[6~",   "\x1bOP",    "\x1bOQ",    "\x1bOR",     "\x1bOS",     "\x1b[15~",
    "\x1b[17~",  "\x1b[18~",  "\x1b[19~",  "\x1b[20~",  "\x1b[21~",   "\x1b[23~",   "\x1b[24~",
    "\x1b[1;5A", "\x1b[1;3B", "\x1b[5;5~", "\x1b[6;3~", "\x1b[1;2P",  "\x1b[15;5~", "\x1b[1;3R",
    "\x1b[Z",    "\x1b\x7f",  "\x1b\r",    "\x1b-",     "\x1b\x1bOR", "\x1b[1;9A",  "\x1b[29~",
};

class storm {
  public:
    explicit storm(unsigned seed) : rng_(seed) {}

    // One event's bytes; empty for a resize, whose new size is in rows, cols.
    std::string next(int& rows, int& cols) {
        int r = pick(100);
        if (r < 28) return std::string(1, char(32 + pick(95)));
        if (r < 33) return std::string(1, control());
        if (r < 48) return kKeys[pick(sizeof kKeys / sizeof kKeys[0])];
        if (r < 52) return std::string("\x1b") + char('a' + pick(26));  // Alt hot keys
        if (r < 70) return sgr();
        if (r < 75)
            return std::string("\x1b[M") + char(32 + pick(224)) + char(32 + pick(224)) +
                   char(32 + pick(224));
        if (r < 99) return malformed();
        rows = 3 + pick(70);
        cols = 10 + pick(190);
        return "";
    }

  private:
    int pick(int n) { return int(rng_() % unsigned(n)); }
    // A control character; not those the tty turns into signals or flow control (Ctrl+C,
    // Ctrl+\, Ctrl+Z, Ctrl+S, Ctrl+Q): they are keys only while the program has the
    // terminal, and a storm cannot know the moment it gives it back.
    static bool signalling(int c) { return c == 3 || c == 28 || c == 26 || c == 19 || c == 17; }
    char control() {
        for (;;)
            if (int c = pick(32); !signalling(c)) return char(c);
    }
    char any_byte() {
        for (;;)
            if (int c = pick(256); !signalling(c)) return char(c);
    }
    std::string number() {
        int k = pick(10);
        if (k == 0) return "0";
        if (k < 7) return std::to_string(1 + pick(90));
        if (k < 9) return std::to_string(pick(100000));
        return std::to_string(rng_()) + std::to_string(rng_());  // far too many digits
    }
    std::string sgr() {
        static const int kCodes[] = {0, 1, 2, 3, 32, 33, 34, 35, 64, 65, 4, 8, 16};
        std::string code = pick(8) ? std::to_string(kCodes[pick(13)]) : number();
        std::string s = "\x1b[<" + code + ";" + number() + ";" + number();
        int end = pick(10);
        return s + (end < 5 ? "M" : end < 9 ? "m" : "");  // sometimes truncated
    }
    std::string malformed() {
        std::string s;
        switch (pick(6)) {
            case 0: {  // a CSI of random parameter, intermediate and final bytes
                static const char kPart[] = "0123456789;:<=>?$ !~ABCDMmPqy[";
                s = "\x1b[";
                for (int n = pick(24); n > 0; --n) s += kPart[pick(sizeof kPart - 1)];
                break;
            }
            case 1:  // stray high bytes: broken UTF-8, 8th-bit Alt
                for (int n = 1 + pick(6); n > 0; --n) s += char(0x80 + pick(128));
                break;
            case 2:  // whole UTF-8 characters
                s = pick(2) ? "\xc3\xa9" : "\xe2\x96\x91";
                break;
            case 3:  // Esc and any byte
                s = std::string("\x1b") + any_byte();
                break;
            case 4:  // SS3 and any byte
                s = std::string("\x1bO") + any_byte();
                break;
            default:  // a lone Esc, or two
                s = pick(2) ? "\x1b" : "\x1b\x1b";
                break;
        }
        return s;
    }
    std::mt19937 rng_;
};

struct program {
    const char* name;
    const char* path;
    const char* ready;  // text of its first screen
    // The keys that end it from wherever the storm left it, one round (sent with pauses).
    std::vector<std::string> ending;
    // A question its first start in an empty folder asks, answered with Enter; or null.
    const char* asks = nullptr;
};

const program kPrograms[] = {
    {"tomehold", TOMEHOLD_PATH, "EXit to DOS", {"\x1b", "\x1b", "\x1b", "x", "\r"}, "New Books"},
    {"formdemo", FORMDEMO_PATH, "Zip    :", {"\x1b"}},
    {"dialogdemo", DIALOGDEMO_PATH, "Name", {"\x1b"}},
    {"buttondemo", BUTTONDEMO_PATH, "Test Buttons", {"\x1b"}},
    {"manybuttons", MANYBUTTONS_PATH, "Lotsa Buttons", {"\x1b"}},
    {"menudemo", MENUDEMO_PATH, "EXit Menu", {"\x1b", "x"}},
    {"listdemo", LISTDEMO_PATH, "One Million Titles", {"\x1b"}},
};

void PrintTo(const program& p, std::ostream* os) {
    *os << p.name;
}

// Every button up, and no sequence left open: what a user's hand on a quiet mouse gives.
const char kCalm[] = "\x1b[<0;1;1m\x1b[<1;1;1m\x1b[<2;1;1m";

// Each program runs in a fresh directory (tomehold's files).
class Storm : public test_support::temp_workdir, public testing::WithParamInterface<program> {};

void expect_ended_well(e2e::pty_session& s, const char* when) {
    e2e::exit_status st = s.wait_exit();
    EXPECT_TRUE(st.exited) << when << ": signal " << st.signal;
    EXPECT_EQ(st.code, 0) << when;
    EXPECT_FALSE(s.alternate_screen()) << when;
    EXPECT_FALSE(s.mouse_reporting()) << when;
    termios t = s.tty_modes();
    EXPECT_TRUE(t.c_lflag & ICANON) << when;
    EXPECT_TRUE(t.c_lflag & ECHO) << when;
}

// The table and both indexes agree: as many keys as records, and each record's ISBN and
// title found.
void expect_files_agree() {
    dbtable t("th", 0, 8192);
    ASSERT_NE(t.getstatus(), 4) << "TH.DBF opens";
    keyindex isbn("Th.001", 15), title("Th.002", 60);
    EXPECT_EQ(isbn.keycount(), t.reccount());
    EXPECT_EQ(title.keycount(), t.reccount());
    for (int32_t r = 0; r < t.reccount(); ++r) {
        for (auto [field, index] : {std::pair{1, &isbn}, {2, &title}}) {
            char* key = t.getfield(r, field);
            ASSERT_NE(key, nullptr) << r;
            index->find(key, idxnode{}, 0, 0);
            EXPECT_TRUE(index->getstatus() == 0 || index->getstatus() == 1)
                << "record " << r << " field " << field << " '" << key << "'";
            delete[] key;
        }
    }
}

TEST_P(Storm, EveryEventIsHandledAndTheProgramStillEndsWell) {
    const program& p = GetParam();
    long budget = env_number("KORVA_STORM_EVENTS", 3000);
    unsigned seed = unsigned(env_number("KORVA_STORM_SEED", 12));
    storm gen(seed + unsigned(p.name[0]) * 131 + unsigned(p.name[4]));
    auto start = [&] {
        auto s = std::make_unique<e2e::pty_session>(p.path);
        if (p.asks != nullptr &&
            s->wait_until([&] { return s->contains(p.asks) || s->contains(p.ready); }, 30000) &&
            s->contains(p.asks))
            s->key("Enter");
        EXPECT_TRUE(s->wait_for_text(p.ready, 30000)) << p.name << " did not start";
        return s;
    };
    std::unique_ptr<e2e::pty_session> s = start();
    long events = 0, restarts = 0;
    std::string chunk;
    // Each chunk is read by the program before the next is sent: input the program never
    // read would be dropped when it ends.
    auto flush = [&] {
        s->send(chunk);
        chunk.clear();
        EXPECT_TRUE(s->wait_until([&] { return s->unread_input() == 0 || !s->running(); }, 60000))
            << p.name << " stopped reading:\n"
            << s->screen_text();
    };
    while (events < budget && !testing::Test::HasFailure()) {
        int rows = 0, cols = 0;
        std::string e = gen.next(rows, cols);
        ++events;
        if (e.empty()) {
            flush();
            s->resize(rows, cols);
        } else {
            chunk += e;
        }
        if (chunk.size() < 64 && events < budget) continue;
        flush();
        if (!s->running()) {
            expect_ended_well(*s, "ended by the storm");
            ++restarts;
            s = start();
        }
    }
    // The end: an ordinary terminal, the buttons up, then the program's own way out.
    flush();
    s->resize(25, 80);
    s->send(kCalm);
    for (int round = 0; round < 20 && s->running(); ++round)
        for (const std::string& k : p.ending) {
            s->send(k);
            s->wait_settled(120, 5000);  // a lone Esc stays a lone Esc
        }
    EXPECT_FALSE(s->running()) << p.name << " did not end:\n" << s->screen_text();
    expect_ended_well(*s, "ended by its keys");
    if (std::string(p.name) == "tomehold") expect_files_agree();
    std::printf("%s: %ld events, %ld restarts\n", p.name, events, restarts);
}

INSTANTIATE_TEST_SUITE_P(Programs, Storm, testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
