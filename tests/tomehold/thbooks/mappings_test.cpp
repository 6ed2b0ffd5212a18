// The programs without mappings of the store's files: every mapping of a file refused (a
// library loaded into the program refuses them, as a system short of room does), and the
// address space under a limit (ulimit -v), on a store of 100,000 books: each program does its
// work as it does with them, the start-up finds nothing to repair (an index read without a
// mapping is as whole as one read through it), and the store stays sound. And a repair that
// writes over a hole of a sparse table on a full file system says the disk is full, as a
// write call does, and is not killed by the store that would have found no room (SIGBUS).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/crash_books.h"
#include "tests/tomehold/thbooks/thbooks_support.h"
#include "tomehold/store/bookstore.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBooks = 100000;

// Under AddressSanitizer a program reserves terabytes of address space for its own use: no
// limit of it can be tried there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// How a program is kept from mapping files: the command line that starts it so.
std::string refusingmaps() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::string("LD_PRELOAD=") + NOMAP_PRELOAD +
           " ASAN_OPTIONS=" + (asan != nullptr ? std::string(asan) + ":" : "") +
           "verify_asan_link_order=0 ";
}
std::string limitedaddressspace() {
    return "ulimit -v 90000 && ";
}

struct run {
    int status;
    std::string out;
};

run under(const std::string& how, const std::string& command) {
    run r;
    r.out = test_support::command_output(how + command + " 2>&1", &r.status);
    return r;
}

class WithoutMappings : public test_support::temp_workdir {
  protected:
    // The store of kBooks books, made once for every case and copied.
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/mappings-test-XXXXXX";
        store_ = mkdtemp(tmpl);
        const fs::path back = fs::current_path();
        fs::current_path(store_);
        {
            bookstore s;
            ASSERT_TRUE(s.open().ok);
            std::string why;
            ASSERT_TRUE(s.groupsyncs(true, &why));
            for (int n = 0; n < kBooks; ++n) {
                bookrecord r = crash_test::recordof(crash_test::nthbook(5, n));
                ASSERT_EQ(s.add(r).stored, 1);
            }
        }
        fs::current_path(back);
    }
    static void TearDownTestSuite() { fs::remove_all(store_); }

    void SetUp() override {
        temp_workdir::SetUp();
        for (const char* f : {"TH.DBF", "Th.001", "Th.002"}) {
            fs::copy_file(fs::path(store_) / f, f);
        }
    }

    // Every program on the store, started `how`: each does its work, and says only that.
    void everyprogram(const std::string& how) {
        const auto book = crash_test::nthbook(5, 4321);
        const std::string isbn = book.first;
        // A copy breaks the seals: the start-up and the readers check every entry.
        run r = under(how, std::string(THCHECK_PATH));
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");
        r = under(how, std::string(THBOOKS_PATH) + " show " + isbn);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(book.second), std::string::npos) << r.out;
        r = under(how, std::string(THBOOKS_PATH) + " find 'Book 4321 of run 5'");
        EXPECT_EQ(r.status, 0) << r.out;
        r = under(how, std::string(THBOOKS_PATH) + " edit " + isbn + " price=2.50");
        EXPECT_EQ(r.status, 0) << r.out;
        r = under(how, std::string(THBOOKS_PATH) + " delete " + crash_test::nthbook(5, 7).first);
        EXPECT_EQ(r.status, 0) << r.out;
        // Transactions: the book's counts and THLOG.DBF, a unit of the journal each.
        for (const char* tx : {" receive ", " sell "}) {
            r = under(how, std::string(THBOOKS_PATH) + tx + isbn + " 2");
            EXPECT_EQ(r.status, 0) << tx << r.out;
        }
        r = under(how, std::string(THBOOKS_PATH) + " --csv log | wc -l");
        EXPECT_EQ(r.out, "3\n") << "the header and both transactions";
        store_fixture::writefile("more.csv", "ISBN,TITLE\nNEW-1,A new book\nNEW-2,Another one\n");
        r = under(how, std::string(THBOOKS_PATH) + " import more.csv");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "more.csv: 2 books stored\n");
        r = under(how, std::string(THBOOKS_PATH) + " --csv list --by isbn | wc -l");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, std::to_string(kBooks + 2) + "\n") << "the header and every live book";
        // An index damaged as a crash leaves it, rebuilt by the repair.
        std::string b = store_fixture::readfile("Th.002");
        b[1] = 'A';
        store_fixture::writefile("Th.002", b);
        r = under(how, std::string(THCHECK_PATH) + " --repair");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out,
                  "repaired: Th.002: an insertion was interrupted (marker 'A'); rebuilt from "
                  "TH.DBF (" +
                      std::to_string(kBooks + 1) + " keys)\n");
        // Without the restriction: sound, every book as the programs left it.
        r = under("", std::string(THCHECK_PATH));
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");
        thbooks_test::ran shown = thbooks_test::thbooks("--csv show " + isbn);
        EXPECT_NE(shown.out.find(",2.50,"), std::string::npos) << shown;
        EXPECT_EQ(thbooks_test::thbooks("--csv log | wc -l").out, "3\n");
        EXPECT_EQ(thbooks_test::thbooks("show " + crash_test::nthbook(5, 7).first).status, 1);
        EXPECT_EQ(thbooks_test::thbooks("show NEW-2").status, 0);
    }

    static inline std::string store_;
};

TEST_F(WithoutMappings, EveryProgramWorksWithEveryMappingRefused) {
    everyprogram(refusingmaps());
}

TEST_F(WithoutMappings, EveryProgramWorksInAnAddressSpaceUnderALimit) {
    if (kSanitized) GTEST_SKIP() << "AddressSanitizer needs more address space than any limit";
    everyprogram(limitedaddressspace());
}

// A table whose middle a copy left as a hole (its records there zero bytes, their flags no
// records' flags), on a file system with two pages free: the repair keeps aside the flags it
// will overwrite, then writes '*' into the hole, page by page, and finds no room. It says so
// and ends; with room again, the same repair repairs it. The file system is a small tmpfs in
// a namespace of the test's own, where one can be made.
TEST_F(WithoutMappings, ARepairOverAHoleOnAFullDiskSaysTheDiskIsFull) {
    fs::create_directory("small");
    fs::create_directory("shop");
    fs::current_path("shop");
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        std::string why;
        ASSERT_TRUE(s.groupsyncs(true, &why));
        for (int n = 0; n < 1000; ++n) {
            bookrecord r = crash_test::recordof(crash_test::nthbook(6, n));
            ASSERT_EQ(s.add(r).stored, 1);
        }
    }
    fs::current_path("..");
    const std::string script =
        "mount -t tmpfs -o size=2m tmpfs small || exit 77\n"
        "cp shop/TH.DBF shop/Th.001 shop/Th.002 small/ && cd small || exit 1\n"
        "fallocate --punch-hole --offset 131072 --length 65536 TH.DBF || exit 78\n"
        "cat /dev/zero > fill 2>/dev/null\n"
        "truncate -s -16384 fill\n" +
        std::string(THCHECK_PATH) +
        " --repair > ../out 2>&1\n"
        "echo \"status $?\" >> ../out\n"
        "rm fill\n" +
        THCHECK_PATH + " --repair > /dev/null 2>&1\n" + THCHECK_PATH +
        " >> ../out 2>&1; echo \"then $?\" >> ../out\n";
    store_fixture::writefile("script", script);
    int status = 0;
    const std::string said = test_support::command_output("unshare -rm sh script 2>&1", &status);
    if (status == 77 * 256 || said.find("unshare:") != std::string::npos) {
        GTEST_SKIP() << "no tmpfs of the test's own can be made here: " << said;
    }
    if (status == 78 * 256) GTEST_SKIP() << "the file system makes no holes: " << said;
    EXPECT_EQ(store_fixture::readfile("out"),
              "not repaired: TH.DBF: No space left on device\nstatus 2\nthen 0\n")
        << said;
}

}  // namespace
