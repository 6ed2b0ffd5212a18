#include "storage/datafile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/storage/scratch.h"

namespace {

using storagetest::bytes;
using storagetest::readall;

class DataFile : public storagetest::scratch {};

bytes of(const std::string& s) {
    return bytes(s.begin(), s.end());
}

TEST_F(DataFile, WritesAreInTheFileAtOnce) {
    storage::datafile f;
    ASSERT_TRUE(f.create("f"));
    ASSERT_TRUE(f.write(0, "abcdef", 6));  // makes the file longer
    ASSERT_TRUE(f.write(2, "XY", 2));      // inside it
    EXPECT_EQ(readall("f"), of("abXYef")) << "another reader sees both before any close";
    ASSERT_TRUE(f.write(4, "1234", 4));  // across the end
    EXPECT_EQ(f.size(), 8);
    EXPECT_EQ(readall("f"), of("abXY1234"));
    const unsigned char* p = f.bytes(2, 6);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 6), "XY1234");
    EXPECT_EQ(f.bytes(4, 5), nullptr) << "past the end";
    char got[10] = {};
    EXPECT_FALSE(f.read(6, got, 4)) << "only two bytes are there";
    EXPECT_EQ(f.error(), 0);
    EXPECT_EQ(std::string(got, 2), "34");
    ASSERT_TRUE(f.truncate(3));
    EXPECT_EQ(readall("f"), of("abX"));

    // Growing well past the first mapping keeps every byte reachable.
    std::vector<unsigned char> big(3 << 20, 'z');
    ASSERT_TRUE(f.write(3, big.data(), big.size()));
    ASSERT_TRUE(f.write(5, "!", 1));
    p = f.bytes(static_cast<int64_t>(big.size()), 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[2], 'z');
    EXPECT_EQ(readall("f")[5], '!');
}

// The bytes a reader is handed are mapped for reading only, before and after the file grows:
// a stray store through them faults instead of reaching the file. Writes still land.
TEST_F(DataFile, TheBytesHandedOutCannotChangeTheFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    storage::datafile f;
    ASSERT_TRUE(f.create("f"));
    ASSERT_TRUE(f.write(0, "abcdef", 6));
    for (size_t grown : {size_t(0), size_t(3) << 20}) {
        std::vector<unsigned char> more(grown, 'z');
        ASSERT_TRUE(f.write(6, more.data(), more.size()));
        auto* p = const_cast<unsigned char*>(f.bytes(0, 6));
        ASSERT_NE(p, nullptr);
        EXPECT_DEATH(p[1] = 'X', "") << grown;
        ASSERT_TRUE(f.write(2, "Y", 1)) << grown;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.bytes(0, 6)), 6), "abYdef");
        EXPECT_EQ(readall("f")[1], 'b') << grown;
        ASSERT_TRUE(f.write(2, "c", 1));
    }
}

TEST_F(DataFile, OpensForReadingOnlyAndRefusesWrites) {
    storagetest::writeall("f", of("abc"));
    storage::datafile f;
    ASSERT_TRUE(f.open("f", false));
    EXPECT_FALSE(f.writable());
    EXPECT_FALSE(f.write(0, "x", 1));
    EXPECT_EQ(readall("f"), of("abc"));
    EXPECT_FALSE(f.open("missing", true));
    EXPECT_EQ(f.error(), ENOENT);
    EXPECT_FALSE(f.open(".", false)) << "a folder is not a data file";
    EXPECT_EQ(f.error(), EISDIR);
}

// Names that are not regular files are refused at once, for reading and for writing: a FIFO
// without a writer would otherwise keep the open waiting for ever, a device would be read
// without end. Each case runs in a child that an alarm ends should an open wait.
TEST_F(DataFile, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    struct {
        const char* what;
        std::function<void()> make;
        int error;
    } cases[] = {
        {"a FIFO", [] { ASSERT_EQ(mkfifo("f", 0644), 0); }, storage::kNotRegularFile},
        {"a link to a device", [] { std::filesystem::create_symlink("/dev/zero", "f"); },
         storage::kNotRegularFile},
        {"a folder", [] { std::filesystem::create_directory("f"); }, EISDIR},
    };
    for (auto& c : cases) {
        std::filesystem::remove_all("f");
        c.make();
        pid_t pid = fork();
        if (pid == 0) {
            alarm(10);
            storage::datafile f;
            int bits = 0;
            if (!f.open("f", false) && f.error() == c.error) bits |= 1;
            if (!f.open("f", true) && f.error() == c.error) bits |= 2;
            _exit(bits);
        }
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        ASSERT_TRUE(WIFEXITED(st)) << c.what << ": the open waited";
        EXPECT_EQ(WEXITSTATUS(st), 3) << c.what << ": refused with the error for both opens";
    }
    EXPECT_STREQ(storage::errortext(storage::kNotRegularFile), "not a regular file");
}

// A temporary file is made anew whatever is at its name, and never through a link: the
// file a link leads to, outside the folder, keeps its bytes.
TEST_F(DataFile, ANewFileAtATemporaryNameIsTheProgramsOwn) {
    const std::string outside =
        (dir_.parent_path() / (dir_.filename().string() + "-outside")).string();
    struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"nothing", [] {}},
        {"a file left behind", [] { storagetest::writeall("f~", of("stale bytes")); }},
        {"a link to a file outside the folder",
         [&] { std::filesystem::create_symlink(outside, "f~"); }},
        {"a link that leads nowhere", [] { std::filesystem::create_symlink("nowhere/x", "f~"); }},
        {"a FIFO", [] { ASSERT_EQ(mkfifo("f~", 0644), 0); }},
    };
    for (auto& c : cases) {
        storagetest::writeall(outside, of("outside"));
        std::filesystem::remove_all("f~");
        c.make();
        storage::datafile f;
        ASSERT_TRUE(f.createnew("f~")) << c.what << ": " << storage::errortext(f.error());
        EXPECT_EQ(f.size(), 0) << c.what;
        ASSERT_TRUE(f.write(0, "new", 3)) << c.what;
        f.close();
        struct stat st;
        ASSERT_EQ(lstat("f~", &st), 0) << c.what;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
        EXPECT_EQ(readall("f~"), of("new")) << c.what;
        EXPECT_EQ(readall(outside), of("outside")) << c.what << ": the link's file is untouched";
    }
    std::filesystem::remove(outside);
}

TEST_F(DataFile, ASealHoldsUntilAnyoneWrites) {
    {
        storage::datafile f;
        ASSERT_TRUE(f.create("f"));
        ASSERT_TRUE(f.write(0, "header", 6));
        ASSERT_TRUE(f.seal(42));
    }
    storage::datafile f;
    ASSERT_TRUE(f.open("f", true));
    EXPECT_TRUE(f.sealed(42));
    EXPECT_FALSE(f.sealed(43)) << "another digest";
    // Our own first write breaks the seal before it changes a byte.
    ASSERT_TRUE(f.write(0, "H", 1));
    f.close();
    ASSERT_TRUE(f.open("f", true));
    EXPECT_FALSE(f.sealed(42));
    ASSERT_TRUE(f.seal(42));
    f.close();
    // Another program's write breaks it too.
    storagetest::writeall("f", of("Header"));
    ASSERT_TRUE(f.open("f", false));
    EXPECT_FALSE(f.sealed(42));
}

// A file cut or grown by a program that puts its times back (a copy with its times kept,
// cut short) is not taken as sealed: the seal covers the length too.
TEST_F(DataFile, ASealDoesNotSurviveAChangeOfLengthWithTheTimesPutBack) {
    {
        storage::datafile f;
        ASSERT_TRUE(f.create("f"));
        ASSERT_TRUE(f.write(0, "header and more", 15));
        ASSERT_TRUE(f.seal(42));
    }
    struct stat st;
    ASSERT_EQ(stat("f", &st), 0);
    for (off_t length : {off_t(10), off_t(20)}) {
        ASSERT_EQ(truncate("f", length), 0);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, "f", times, 0), 0);
        storage::datafile f;
        ASSERT_TRUE(f.open("f", false));
        EXPECT_FALSE(f.sealed(42)) << length;
    }
    storagetest::writeall("f", of("header and more"));
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, "f", times, 0), 0);
    storage::datafile f;
    ASSERT_TRUE(f.open("f", false));
    EXPECT_TRUE(f.sealed(42)) << "the file as sealed, its time put back";
}

// Records every write and can fail the n-th one.
struct recorder : storage::iohook {
    std::vector<std::string> log;
    int failat = -1;
    bool onwrite(const std::string& path, int64_t at, const void* data, size_t n) override {
        if (static_cast<int>(log.size()) == failat) {
            errno = ENOSPC;
            log.push_back("failed");
            return false;
        }
        log.push_back(path + "@" + std::to_string(at) + ":" +
                      std::string(static_cast<const char*>(data), n));
        return true;
    }
    bool ontruncate(const std::string& path, int64_t length) override {
        log.push_back(path + " cut " + std::to_string(length));
        return true;
    }
    bool onsync(const std::string& path) override {
        log.push_back(path + " sync");
        return true;
    }
};

TEST_F(DataFile, TheHookSeesEveryWriteAndCanFailOne) {
    recorder r;
    storage::setiohook(&r);
    storage::datafile f;
    ASSERT_TRUE(f.create("f"));
    ASSERT_TRUE(f.write(0, "abc", 3));
    ASSERT_TRUE(f.sync());
    r.failat = static_cast<int>(r.log.size());
    EXPECT_FALSE(f.write(1, "Z", 1));
    EXPECT_EQ(f.error(), ENOSPC);
    ASSERT_TRUE(f.truncate(2));
    storage::setiohook(nullptr);
    EXPECT_EQ(r.log,
              (std::vector<std::string>{"f cut 0", "f@0:abc", "f sync", "failed", "f cut 2"}));
    EXPECT_EQ(readall("f"), of("ab"));
}

}  // namespace
