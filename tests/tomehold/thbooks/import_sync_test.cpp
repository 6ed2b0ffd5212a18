// thbooks import when the sync of a group of books fails (the storage layer's write hook):
// none of that group is counted as stored, on the progress bar or in the last line, and the
// import stops, saying how many books may not be stored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "storage/datafile.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/store_fixtures.h"
#include "tomehold/thbooks/commands.h"

namespace {

// Every sync of the table fails once a record has been written to it (the books of a group
// written, their sync asked for), as a disk that fails under the table would.
class failingsync : public storage::iohook {
  public:
    bool onwrite(const std::string& path, int64_t at, const void*, size_t) override {
        if (path == "TH.DBF" && at >= 353) written = true;
        return true;
    }
    bool ontruncate(const std::string&, int64_t) override { return true; }
    bool onsync(const std::string& path) override {
        if (path != "TH.DBF" || !written) return true;
        ++failed;
        errno = EIO;
        return false;
    }
    bool written = false;
    int failed = 0;
};

// Standard output or error into a file of the test's folder while it lives.
class redirected {
  public:
    redirected(int fd, const char* path) : fd_(fd) {
        std::fflush(nullptr);
        saved_ = dup(fd);
        const int to = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(to, fd);
        ::close(to);
    }
    ~redirected() {
        std::fflush(nullptr);
        dup2(saved_, fd_);
        ::close(saved_);
    }
    redirected(const redirected&) = delete;
    redirected& operator=(const redirected&) = delete;

  private:
    int fd_, saved_;
};

using ImportSync = test_support::temp_workdir;

TEST_F(ImportSync, TheBooksOfAGroupWhoseSyncFailedAreNotCountedAsStored) {
    store_fixture::writefile("books.csv", "ISBN,TITLE\n1,One\n2,Two\n3,Three\n");
    invocation inv;
    inv.args = {"books.csv"};
    failingsync hook;
    int status;
    {
        redirected out(1, "out.txt"), err(2, "err.txt");
        storage::setiohook(&hook);
        status = importbooks(inv);
        storage::setiohook(nullptr);
    }
    EXPECT_GE(hook.failed, 1) << "the group's sync was asked for, and failed";
    EXPECT_EQ(status, kExitUnusable);
    EXPECT_EQ(store_fixture::readfile("out.txt"),
              "books.csv: 0 books stored; stopped at line 4: the same import again stores the "
              "rest\n");
    EXPECT_EQ(store_fixture::readfile("err.txt"),
              "thbooks: books.csv: the last 3 books may not be stored: TH.DBF could not be "
              "synced (Input/output error)\n");
}

}  // namespace
