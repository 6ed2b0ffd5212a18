#include "storage/storelock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "storage/changecount.h"
#include "storage/datafile.h"
#include "tests/storage/scratch.h"

namespace {

using storage::lockresult;
using storagetest::bytes;
using storagetest::readall;
using storagetest::writeall;

class StoreLock : public storagetest::scratch {
  protected:
    void SetUp() override {
        storagetest::scratch::SetUp();
        writeall("TH.DBF", table);
    }
    const bytes table = {3, 'a', 'b', 'c', 0x0D, 0x1A};
};

std::set<std::string> folder() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        names.insert(e.path().filename().string());
    }
    return names;
}

// Whether some program's lock covers byte at of the file, as another descriptor sees it.
bool lockedat(const char* path, off_t at) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    bool locked = fd >= 0 && fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    if (fd >= 0) ::close(fd);
    return locked;
}

// Any number of sessions share the store, one change at a time; a program that asks for it
// alone is refused while one is open and told who, and every session is refused while it
// has it.
TEST_F(StoreLock, SessionsShareTheStoreOneChangeAtATimeAndOneAloneIsToldWho) {
    storage::writerlock a, b, c;
    EXPECT_EQ(b.take("nothing", 0), lockresult::missing);
    ASSERT_EQ(a.take("TH.DBF", 2), lockresult::ok);
    ASSERT_EQ(b.take("TH.DBF", 0), lockresult::ok) << "a second session beside the first";
    EXPECT_EQ(c.takealone("TH.DBF", 1), lockresult::busy);
    EXPECT_TRUE(c.holder().program == 2 || c.holder().program == 0) << c.holder().program;
    EXPECT_EQ(c.holder().pid, long(getpid()));
    EXPECT_FALSE(c.held());
    EXPECT_TRUE(a.others());

    ASSERT_TRUE(a.beginchange(0));
    EXPECT_FALSE(b.beginchange(50)) << "the other's change went on all the while";
    EXPECT_FALSE(a.last()) << "b is still open";
    a.endchange();
    ASSERT_TRUE(b.beginchange(0));
    b.endchange();

    // A reader trusts the writers' files while they are open and their last change was
    // whole (the counter at rest); not after a change was left half made, nor without one.
    storage::readerlock r;
    EXPECT_EQ(r.take("TH.DBF", 0), lockresult::ok) << "writers between changes keep no reader out";
    EXPECT_FALSE(r.writer()) << "no counter";
    int err = 0;
    ASSERT_TRUE(storage::writecount(storage::countpath("TH.DBF"), 8, 7, &err));
    EXPECT_EQ(r.take("TH.DBF", 0), lockresult::ok);
    EXPECT_FALSE(r.writer()) << "a change left half made";
    ASSERT_TRUE(storage::writecount(storage::countpath("TH.DBF"), 8, 8, &err));
    EXPECT_EQ(r.take("TH.DBF", 0), lockresult::ok);
    EXPECT_TRUE(r.writer());
    r.release();
    std::filesystem::remove("TH.CNT");

    a.release();
    ASSERT_TRUE(b.beginchange(0));
    EXPECT_TRUE(b.last()) << "the last session knows it";
    b.release();
    EXPECT_EQ(c.takealone("TH.DBF", 1), lockresult::ok);
    EXPECT_EQ(a.take("TH.DBF", 0), lockresult::busy) << "no session beside one alone";
    EXPECT_EQ(a.holder().program, 1);
    EXPECT_EQ(readall("TH.DBF"), table) << "locking changes no byte";
    EXPECT_EQ(folder(), std::set<std::string>{"TH.DBF"}) << "and makes no file";
}

// The lock belongs to the holder's descriptor of the file: the holder's other descriptors
// of the same file, opened and closed as the table and index classes do, leave it in place;
// the holder's end, even by SIGKILL, takes it away and leaves nothing behind.
TEST_F(StoreLock, ALockEndsWithItsProcessHoweverItEnds) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        storage::writerlock w;
        if (w.take("TH.DBF", 5) != lockresult::ok) _exit(1);
        {
            storage::datafile other;
            other.open("TH.DBF", false);
        }
        char c = 'r';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1) << "the child took the lock";
    ::close(ready[0]);

    storage::writerlock w;
    EXPECT_EQ(w.takealone("TH.DBF", 0), lockresult::busy);
    EXPECT_EQ(w.holder().program, 5);
    EXPECT_EQ(w.holder().pid, long(child));

    kill(child, SIGKILL);
    int st = 0;
    ASSERT_EQ(waitpid(child, &st, 0), child);
    EXPECT_EQ(w.takealone("TH.DBF", 0), lockresult::ok);
    EXPECT_EQ(folder(), std::set<std::string>{"TH.DBF"});
    EXPECT_EQ(readall("TH.DBF"), table);
}

// A store without a table is held through the new table's file: a second writer is refused
// while it is made; once it is in place, the second joins, its changes after the maker's.
TEST_F(StoreLock, ANewTableIsMadeUnderItsOwnLockAndNeverPlacedOverAnother) {
    std::filesystem::remove("TH.DBF");
    storage::writerlock a, b;
    ASSERT_EQ(a.takenew("TH~.DBF", 1), lockresult::ok);
    EXPECT_EQ(b.takenew("TH~.DBF", 0), lockresult::busy);
    EXPECT_EQ(b.holder().program, 1);
    EXPECT_FALSE(storage::removeunheld("TH~.DBF"));
    EXPECT_TRUE(std::filesystem::exists("TH~.DBF")) << "a held new table is not removed";

    writeall("TH~.DBF", table);
    ASSERT_TRUE(a.place("TH.DBF")) << a.error();
    EXPECT_FALSE(std::filesystem::exists("TH~.DBF"));
    EXPECT_EQ(readall("TH.DBF"), table);
    ASSERT_EQ(b.take("TH.DBF", 0), lockresult::ok) << "placed, the store takes sessions";
    EXPECT_FALSE(b.beginchange(50)) << "the lock went with the file: its maker is in a change";
    a.endchange();
    EXPECT_TRUE(b.beginchange(0));
    b.release();
    a.release();
    EXPECT_EQ(readall("TH.DBF"), table) << "a placed table stays when the lock is given up";

    // A table that appeared meanwhile is never replaced; the new file goes with the lock.
    storage::writerlock c;
    ASSERT_EQ(c.takenew("X~", 0), lockresult::ok);
    writeall("X", bytes{'o', 't', 'h', 'e', 'r'});
    EXPECT_FALSE(c.place("X"));
    EXPECT_EQ(c.error(), EEXIST);
    EXPECT_EQ(readall("X"), (bytes{'o', 't', 'h', 'e', 'r'}));
    c.release();
    EXPECT_FALSE(std::filesystem::exists("X~"));

    // A link that leads nowhere is replaced, as a plain rename would.
    ASSERT_EQ(c.takenew("Y~", 0), lockresult::ok);
    std::filesystem::create_symlink("nowhere/Y", "Y");
    EXPECT_TRUE(c.place("Y")) << c.error();
    struct stat st;
    ASSERT_EQ(lstat("Y", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

// Whatever a start left at the new table's name is removed and the file made anew, never
// through a link: the file a link leads to keeps its bytes.
TEST_F(StoreLock, WhatIsLeftAtTheNewTablesNameIsRemovedNotFollowed) {
    const std::string outside = dir_.string() + "-outside";
    struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"nothing", [] {}},
        {"a table left by a start that ended", [&] { writeall("TH~.DBF", table); }},
        {"a link to a file outside the folder",
         [&] { std::filesystem::create_symlink(outside, "TH~.DBF"); }},
        {"a link that leads nowhere",
         [] { std::filesystem::create_symlink("nowhere/TH~.DBF", "TH~.DBF"); }},
        {"a FIFO", [] { ASSERT_EQ(mkfifo("TH~.DBF", 0644), 0); }},
    };
    for (auto& c : cases) {
        writeall(outside, bytes{'k', 'e', 'e', 'p'});
        std::filesystem::remove("TH~.DBF");
        c.make();
        storage::writerlock w;
        ASSERT_EQ(w.takenew("TH~.DBF", 0), lockresult::ok) << c.what << ": " << w.error();
        struct stat st;
        ASSERT_EQ(lstat("TH~.DBF", &st), 0) << c.what;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
        EXPECT_EQ(st.st_size, 0) << c.what;
        EXPECT_EQ(readall(outside), (bytes{'k', 'e', 'e', 'p'})) << c.what;
        w.release();
        EXPECT_FALSE(std::filesystem::exists("TH~.DBF")) << c.what << ": not placed, removed";
    }
    std::filesystem::remove(outside);
}

TEST_F(StoreLock, AReaderWaitsForTheChangeUnderWayAndAChangeForTheReads) {
    storage::writerlock w;
    ASSERT_EQ(w.take("TH.DBF", 4), lockresult::ok);
    ASSERT_TRUE(w.beginchange(0));
    storage::readerlock r;
    EXPECT_EQ(r.take("TH.DBF", 50), lockresult::busy) << "the change went on all the while";
    EXPECT_EQ(r.holder().program, 4);
    EXPECT_EQ(r.holder().pid, long(getpid()));
    w.endchange();
    ASSERT_EQ(r.take("TH.DBF", 0), lockresult::ok);
    EXPECT_FALSE(w.beginchange(50)) << "the read went on all the while";
    r.release();
    ASSERT_TRUE(w.beginchange(0));

    // A reader that comes during a change has the store as soon as the change is over.
    std::atomic<bool> done{false};
    lockresult got = lockresult::failed;
    std::thread reader([&] {
        storage::readerlock late;
        got = late.take("TH.DBF", 10000);
        done = true;
    });
    // It waits holding the turn byte, which no one else holds now.
    while (!lockedat("TH.DBF", storage::kTurnByte) && !done) std::this_thread::yield();
    EXPECT_FALSE(done) << "the reader did not go past the change";
    w.endchange();
    reader.join();
    EXPECT_EQ(got, lockresult::ok);
}

// A reader waiting for a change comes before the writer's next change, however soon the
// writer asks for it: changes one after another keep no reader out.
TEST_F(StoreLock, AReaderWaitingForAChangeComesBeforeTheNextOne) {
    storage::writerlock w;
    ASSERT_EQ(w.take("TH.DBF", 0), lockresult::ok);
    ASSERT_TRUE(w.beginchange(0));
    std::atomic<bool> second{false};
    bool secondbefore = true;
    lockresult got = lockresult::failed;
    std::thread reader([&] {
        storage::readerlock r;
        got = r.take("TH.DBF", 10000);
        secondbefore = second;  // the read is under way: has the next change begun?
    });
    while (!lockedat("TH.DBF", storage::kTurnByte)) std::this_thread::yield();
    std::thread next([&] { second = w.beginchange(10000); });
    // Time for the next change to ask before this one ends (the test holds either way).
    const timespec t = {0, 50'000'000};
    nanosleep(&t, nullptr);
    w.endchange();
    reader.join();
    next.join();
    EXPECT_EQ(got, lockresult::ok);
    EXPECT_FALSE(secondbefore) << "the next change waited for the read";
    EXPECT_TRUE(second) << "and began after it";
    w.endchange();
}

// What is not a regular file is neither locked nor waited on.
TEST_F(StoreLock, WhatIsNotARegularFileIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo("FIFO", 0644), 0);
    std::filesystem::create_directory("DIR");
    storage::writerlock w;
    storage::readerlock r;
    EXPECT_EQ(w.take("FIFO", 0), lockresult::failed);
    EXPECT_EQ(w.error(), storage::kNotRegularFile);
    EXPECT_EQ(r.take("FIFO", 0), lockresult::failed);
    EXPECT_EQ(r.error(), storage::kNotRegularFile);
    EXPECT_EQ(w.take("DIR", 0), lockresult::failed);
    EXPECT_EQ(w.error(), EISDIR);
}

}  // namespace
