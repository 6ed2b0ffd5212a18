// thcheck as a user runs it: what it prints and its exit status on a sound store, a damaged
// one, one it repairs, and one it cannot use.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "storage/changefile.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/crash_support.h"
#include "tests/tomehold/store_fixtures.h"
#include "tests/tomehold/store_programs.h"

namespace {

class Thcheck : public test_support::temp_workdir {};

using store_programs::result;
using store_programs::thcheck;

void addbooks(int n) {
    store_programs::addbooks(1, n);
}

TEST_F(Thcheck, SaysWhatIsWrongRepairsItAndExitsWithTheStoresState) {
    addbooks(5);
    result r = thcheck("");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");

    // An insertion interrupted in the title index: damaged, then repaired.
    std::string b = store_fixture::readfile("Th.002");
    b[1] = 'A';
    store_fixture::writefile("Th.002", b);
    r = thcheck(".");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Th.002: an insertion was interrupted (marker 'A')\n");
    r = thcheck("--repair .");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "repaired: Th.002: an insertion was interrupted (marker 'A'); rebuilt from TH.DBF "
              "(5 keys)\n");
    EXPECT_EQ(thcheck("").status, 0);
}

// A key a finding quotes from the files is said in the terminal's characters: UTF-8 where
// the locale is, each control byte as its glyph; else ASCII with the bytes as \xNN.
TEST_F(Thcheck, KeysInItsLinesAreTheTerminalsText) {
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        bookrecord r = store_fixture::bookbytes({"1", "Bj\x94rk\x1B"});
        ASSERT_EQ(s.add(r).stored, 1);
    }
    // Another program changed the title in the table, not in the index.
    std::string t = store_fixture::readfile("TH.DBF");
    t[353 + 1 + 15 + 2] = 'o';
    store_fixture::writefile("TH.DBF", t);
    const std::string line = std::string(THCHECK_PATH) + " 2>&1";
    EXPECT_EQ(test_support::command_output("LC_ALL=C.UTF-8 " + line),
              "Th.002: record 0: the index holds \"Bj\u00F6rk\u2190\" for the record's "
              "\"Bjork\u2190\"\n");
    EXPECT_EQ(test_support::command_output("LC_ALL=C " + line),
              "Th.002: record 0: the index holds \"Bj\\x94rk\\x1B\" for the record's "
              "\"Bjork\\x1B\"\n");
}

// An edit a crash stopped after the table took it, before the indexes did: the journal and
// what it leaves are told, and the repair finishes the edit (the indexes moved to its keys).
TEST_F(Thcheck, AnEditStoppedHalfWayIsToldAndFinishedByTheRepair) {
    addbooks(3);
    storage::recordchange c;
    {
        dbtable t(kTableName, 0, 8192);
        c.recno = 1;
        c.before.assign(kBookTableRecLen, ' ');
        t.readrec(1, reinterpret_cast<char*>(c.before.data() + 1));
        c.after = c.before;
        std::memset(c.after.data() + 1 + bookfields[kTitleField].offset, ' ', kTitleKeyLen);
        std::memcpy(c.after.data() + 1 + bookfields[kTitleField].offset, "Renamed", 7);
        int err = 0;
        ASSERT_TRUE(storage::writejournal(kJournalFile, c, &err));
        std::string why;
        ASSERT_TRUE(storage::finishtable(t, c, &why)) << why;
    }
    result r = thcheck("");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "TH.JNL: the edit of record 1 was interrupted\n"
              "Th.002: record 1: the index holds \"Book 1 of run 1\" for the record's "
              "\"Renamed\"\n");
    r = thcheck("--repair");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "repaired: Th.002: record 1: the index holds \"Book 1 of run 1\" for the "
              "record's \"Renamed\"; rebuilt from TH.DBF (3 keys)\n"
              "repaired: TH.JNL: the edit of record 1 was interrupted; finished\n");
    EXPECT_FALSE(std::filesystem::exists(kJournalFile));
    EXPECT_EQ(thcheck("").out, "");
}

// The same stopped edit in a folder this user may not write: finishing it would write the
// three files and then fail to remove the journal, so the repair changes nothing and says
// why. (Under root, the bypass of permission bits is left out of thcheck's capabilities.)
TEST_F(Thcheck, InAFolderItMayNotWriteARepairThatNeedsItChangesNothing) {
    addbooks(3);
    storage::recordchange c;
    {
        dbtable t(kTableName, 0, 8192);
        c.recno = 1;
        c.before.assign(kBookTableRecLen, ' ');
        t.readrec(1, reinterpret_cast<char*>(c.before.data() + 1));
        c.after = c.before;
        c.after[0] = '*';
        int err = 0;
        ASSERT_TRUE(storage::writejournal(kJournalFile, c, &err));
    }
    ASSERT_EQ(chmod(".", 0555), 0);
    const auto before = store_fixture::picture();
    const std::string asanyone =
        geteuid() == 0 ? "/usr/bin/setpriv --bounding-set -dac_override,-dac_read_search -- " : "";
    result r;
    r.out = test_support::command_output(asanyone + THCHECK_PATH + " --repair 2>&1", &r.status);
    chmod(".", 0755);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "not repaired: the folder of TH.DBF cannot be written (Permission denied)\n");
    EXPECT_TRUE(store_fixture::picture() == before) << "a file changed";
    r = thcheck("--repair");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "repaired: TH.JNL: the deletion of record 1 was interrupted; finished\n");
}

// An index that cannot be read as one is derived data all the same: --repair moves it aside
// (never over a file moved aside before) and builds it again from the table.
TEST_F(Thcheck, AnUnreadableIndexIsMovedAsideNeverOverAnEarlierOneAndBuiltAgain) {
    addbooks(5);
    const std::string sound = store_fixture::readfile("Th.001");
    const std::string first = "short", second = sound.substr(0, 2000);
    store_fixture::writefile("Th.001", first);
    result r = thcheck("");
    EXPECT_EQ(r.status, 1) << "damaged, and repairable";
    EXPECT_EQ(r.out, "Th.001: the file is shorter than an index's header\n");
    r = thcheck("--repair");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "repaired: Th.001: the file is shorter than an index's header; moved to "
              "Th.001.bad; rebuilt from TH.DBF (5 keys)\n");
    EXPECT_EQ(store_fixture::readfile("Th.001"), sound);
    store_fixture::writefile("Th.001", second);
    r = thcheck("--repair");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("moved to Th.001.bad-2;"), std::string::npos) << r.out;
    EXPECT_EQ(store_fixture::readfile("Th.001.bad"), first);
    EXPECT_EQ(store_fixture::readfile("Th.001.bad-2"), second);
    EXPECT_EQ(store_fixture::readfile("Th.001"), sound);
}

TEST_F(Thcheck, AStoreItCannotUseIsStatusTwo) {
    result r = thcheck("");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "TH.DBF: missing\n");
    store_fixture::othertable();
    r = thcheck("");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "TH.DBF: not a book table: record length 24, expected 338\n");
    r = thcheck("--repair");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "not repaired: TH.DBF: not a book table: record length 24, expected 338\n");
    EXPECT_EQ(thcheck("a b").status, 2) << "two folders";
    EXPECT_EQ(thcheck("no-such-folder").out,
              "thcheck: no-such-folder: No such file or directory\n");
}

// The transactions table is checked and repaired as the book table is: a record with a
// strange flag is said, marked deleted by the repair and its byte kept; a table of another
// kind under its name cannot be used. Beside a writer that holds the store, the units of its
// journal are its work under way and no finding.
TEST_F(Thcheck, TheTransactionsTableIsCheckedAndRepairedAsTheBookTableIs) {
    addbooks(3);
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        bookstore::transaction t;
        t.kind = txkind::order;
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(s.transact(1, crash_test::nthbook(1, 1).first, t).done, 1);
        // Held, with its units in the journal.
        ASSERT_TRUE(std::filesystem::exists(kJournalFile));
        result r = thcheck("");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(thcheck("").out, "");
    std::string log = store_fixture::readfile(kLogFile);
    const size_t second = log.size() - 1 - kLogTableRecLen;
    log[second] = '\0';
    store_fixture::writefile(kLogFile, log);
    result r = thcheck("");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "THLOG.DBF: record 1: flag byte 00h is neither ' ' nor '*'\n");
    r = thcheck("--repair");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.rfind("repaired: THLOG.DBF: 1 record with a strange flag marked "
                          "deleted, what it cut or overwrote kept in THLOG.DBF.cut-",
                          0),
              0u)
        << r.out;
    EXPECT_EQ(thcheck("").out, "");
    store_fixture::writefile(kLogFile, store_fixture::readfile(kTableFile));
    r = thcheck("--repair");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(
        r.out,
        "not repaired: THLOG.DBF: not a transactions table: record length 338, expected 62\n");
}

// What a check may not change of a file: its bytes, its length, its times of change, and its
// time of last access.
struct filestate {
    std::string bytes;
    off_t size;
    timespec mtime, ctime, atime;
};

bool operator==(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The file's bytes, read without moving its time of last access (as its owner may).
std::string untouched(const char* path) {
    std::string out;
    int fd = open(path, O_RDONLY | O_NOATIME);
    EXPECT_GE(fd, 0) << path;
    char buf[4096];
    for (ssize_t n; fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    if (fd >= 0) close(fd);
    return out;
}

filestate stateof(const char* path) {
    struct stat st = {};
    EXPECT_EQ(stat(path, &st), 0) << path;
    return {untouched(path), st.st_size, st.st_mtim, st.st_ctim, st.st_atim};
}

// Each file's time of last access two days back, which a file system that notes reads only
// now and then (relatime) would move at the next read.
void accessedlong_ago(const char* const* files, size_t n) {
    const timespec times[2] = {{time(nullptr) - 2 * 86400, 0}, {0, UTIME_OMIT}};
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(utimensat(AT_FDCWD, files[i], times, 0), 0);
}

// A check without --repair reads only: on a store sealed at a clean close, on one whose seals
// another program broke, and on one with a finding, no byte and no time of any file changes.
TEST_F(Thcheck, ACheckAloneChangesNoByteAndNoTime) {
    auto unseal = [] {
        // Times in whole seconds, as a copy by another program leaves them.
        const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
        for (const char* f : {"TH.DBF", "Th.001", "Th.002"}) utimensat(AT_FDCWD, f, times, 0);
    };
    auto interrupted = [] {
        std::string b = store_fixture::readfile("Th.002");
        b[1] = 'A';
        store_fixture::writefile("Th.002", b);
    };
    struct {
        const char* what;
        std::function<void()> make;
        int status;
    } cases[] = {
        {"a sealed store", [] {}, 0},
        {"a store without seals", unseal, 0},
        {"a store with a finding", interrupted, 1},
    };
    for (auto& c : cases) {
        for (const auto& e : std::filesystem::directory_iterator("."))
            std::filesystem::remove_all(e.path());
        addbooks(5);
        c.make();
        const char* files[] = {"TH.DBF", "Th.001", "Th.002"};
        accessedlong_ago(files, 3);
        std::vector<filestate> before;
        for (const char* f : files) before.push_back(stateof(f));
        // A time written now would differ from the one before in its nanoseconds at least.
        EXPECT_EQ(thcheck("").status, c.status) << c.what;
        for (size_t i = 0; i < 3; ++i) {
            filestate after = stateof(files[i]);
            EXPECT_EQ(after.bytes, before[i].bytes) << c.what << ": " << files[i];
            EXPECT_EQ(after.size, before[i].size) << c.what << ": " << files[i];
            EXPECT_TRUE(after.mtime == before[i].mtime) << c.what << ": " << files[i];
            EXPECT_TRUE(after.ctime == before[i].ctime) << c.what << ": " << files[i];
            EXPECT_TRUE(after.atime == before[i].atime) << c.what << ": " << files[i] << " read";
        }
    }
}

// A user who does not own the files may not keep their access time (O_NOATIME is the owner's):
// the check still reads them, as any reader does. (Run under root as another user.)
TEST_F(Thcheck, AUserWhoDoesNotOwnTheFilesStillChecksThem) {
    if (geteuid() != 0) GTEST_SKIP() << "needs another user to run as";
    addbooks(5);
    chmod(".", 0755);
    result r;
    r.out = test_support::command_output(
        std::string("/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups -- ") +
            THCHECK_PATH + " 2>&1",
        &r.status);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
}

// A table this user may not write cannot be held, so nothing is repaired: the check says
// what it finds, and the repair is said not done. (Under root, the bypass of permission bits
// is left out of thcheck's capabilities.)
TEST_F(Thcheck, WithATableThisUserMayNotWriteNothingIsRepaired) {
    addbooks(3);
    std::string b = store_fixture::readfile("Th.002");
    b[1] = 'A';
    store_fixture::writefile("Th.002", b);
    chmod("TH.DBF", 0444);
    const auto before = store_fixture::picture();
    const std::string asanyone =
        geteuid() == 0 ? "/usr/bin/setpriv --bounding-set -dac_override,-dac_read_search -- " : "";
    result r;
    r.out = test_support::command_output(asanyone + THCHECK_PATH + " --repair 2>&1", &r.status);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out,
              "Th.002: an insertion was interrupted (marker 'A')\n"
              "not repaired: TH.DBF: Permission denied\n");
    EXPECT_EQ(store_fixture::picture(), before);
}

// A socket bound at path, or false.
bool makesocket(const char* path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path);
    const bool ok = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0) close(fd);
    return ok;
}

// A FIFO in place of any of the files, or a socket in place of the journal, is refused as not
// a regular file: the check and the repair end (within a generous bound, far above what
// either takes) with status 2.
TEST_F(Thcheck, AFifoInPlaceOfAFileIsRefusedWithoutWaiting) {
    for (const char* f : {"TH.DBF", "Th.001", "Th.002", "THLOG.DBF", "TH.JNL"}) {
        for (const auto& e : std::filesystem::directory_iterator("."))
            std::filesystem::remove_all(e.path());
        addbooks(2);
        std::filesystem::remove(f);
        if (std::strcmp(f, "TH.JNL") == 0) {
            ASSERT_TRUE(makesocket(f));
        } else {
            ASSERT_EQ(mkfifo(f, 0644), 0);
        }
        for (const char* args : {"", "--repair"}) {
            result r;
            r.out = test_support::command_output(
                std::string("timeout 60 ") + THCHECK_PATH + " " + args + " 2>&1", &r.status);
            EXPECT_EQ(r.status, 2) << f << " " << args << " (124: it waited)";
            EXPECT_EQ(r.out, std::string(args[0] != '\0' ? "not repaired: " : "") + f +
                                 ": not a regular file\n")
                << f << " " << args;
        }
    }
}

}  // namespace
