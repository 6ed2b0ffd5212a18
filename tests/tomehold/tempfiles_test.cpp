// The temporary files of the store are the program's own: a link found at a temporary name
// (the new table TH~.DBF, a rebuilt index Th.001~ or Th.002~) is never followed, so the file
// it leads to, outside the folder, keeps its bytes; the store's own files may be links, and
// are then written where they lead.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "storage/storecheck.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/crash_support.h"
#include "tests/tomehold/store_fixtures.h"
#include "tests/tomehold/store_programs.h"

namespace {

using store_fixture::readfile;
using store_fixture::writefile;

class TempFiles : public test_support::temp_workdir {
  protected:
    void SetUp() override {
        temp_workdir::SetUp();
        outside_ = dir_.string() + "-outside";
        std::filesystem::create_directory(outside_);
        std::filesystem::create_directory("shop");
        std::filesystem::current_path("shop");
    }
    void TearDown() override {
        temp_workdir::TearDown();
        std::filesystem::remove_all(outside_);
    }
    std::string outside_;
};

void addbooks(int n) {
    store_programs::addbooks(5, n);
}

bool islink(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

void interrupt(const char* index) {
    std::string b = readfile(index);
    b[1] = 'A';
    writefile(index, b);
}

int openstore() {
    bookstore s;
    bookstore::opening o = s.open();
    EXPECT_TRUE(o.ok) << o.text;
    return s.count();
}

int repairbythcheck() {
    EXPECT_EQ(store_programs::thcheck("--repair").status, 0);
    bookstore s;
    EXPECT_TRUE(s.open().ok);
    return s.count();
}

TEST_F(TempFiles, ALinkAtATemporaryNameIsNeverFollowed) {
    struct {
        const char* what;
        const char* temp;
        int books;                     // in the store before; 0: an empty folder
        std::function<void()> damage;  // what makes the file at temp be written
        std::function<int()> run;      // gives the books the store holds after
    } cases[] = {
        {"a new store", "TH~.DBF", 0, [] {}, openstore},
        {"an index rebuilt at start-up", "Th.001~", 3, [] { interrupt("Th.001"); }, openstore},
        {"an index built at start-up", "Th.002~", 3, [] { std::filesystem::remove("Th.002"); },
         openstore},
        {"an index rebuilt by thcheck", "Th.001~", 3, [] { interrupt("Th.001"); }, repairbythcheck},
        {"the other index rebuilt by thcheck", "Th.002~", 3, [] { interrupt("Th.002"); },
         repairbythcheck},
    };
    const std::string target = outside_ + "/precious";
    for (auto& c : cases) {
        for (const auto& e : std::filesystem::directory_iterator("."))
            std::filesystem::remove_all(e.path());
        writefile(target, "not the store's");
        if (c.books > 0) addbooks(c.books);
        c.damage();
        std::filesystem::create_symlink(target, c.temp);
        EXPECT_EQ(c.run(), c.books) << c.what;
        EXPECT_EQ(readfile(target), "not the store's") << c.what << ": the link's file";
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(c.temp)))
            << c.what << ": " << c.temp << " is gone";
        for (const char* f : {"TH.DBF", "Th.001", "Th.002"})
            EXPECT_FALSE(islink(f)) << c.what << ": " << f;
        EXPECT_TRUE(storage::checkall(bookstoredesc()).empty()) << c.what;
    }
}

// A store whose files are links into another folder: start-up's repair rebuilds the index
// there, the books are added there, the links stay links; and the store is one store by
// either path, held against a second program opening it through the other folder.
TEST_F(TempFiles, StoreFilesThatAreLinksAreWrittenWhereTheyLead) {
    std::filesystem::current_path(outside_);
    addbooks(3);
    interrupt("Th.002");
    std::filesystem::current_path(dir_ / "shop");
    for (const char* f : {"TH.DBF", "Th.001", "Th.002"})
        std::filesystem::create_symlink(outside_ + "/" + f, f);
    {
        bookstore s;
        bookstore::opening o = s.open();
        ASSERT_TRUE(o.ok) << o.text;
        ASSERT_EQ(o.repaired.size(), 1u);
        EXPECT_EQ(o.repaired[0],
                  "tomehold: Th.002: an insertion was interrupted (marker 'A'); rebuilt from "
                  "TH.DBF (3 keys)");
        bookrecord r = crash_test::recordof(crash_test::nthbook(6, 0));
        EXPECT_EQ(s.add(r).stored, 1);

        // The same books through the other folder: a writer there sees this one's books
        // and this one its.
        std::filesystem::current_path(outside_);
        bookstore there;
        ASSERT_TRUE(there.open().ok);
        bookrecord same = crash_test::recordof(crash_test::nthbook(6, 0));
        EXPECT_EQ(there.add(same).stored, 0) << "a duplicate through the other folder";
        bookrecord next = crash_test::recordof(crash_test::nthbook(6, 1));
        EXPECT_EQ(there.add(next).stored, 1);
        std::filesystem::current_path(dir_ / "shop");
        EXPECT_TRUE(s.refresh());
        EXPECT_EQ(s.count(), 5);
    }
    for (const char* f : {"TH.DBF", "Th.001", "Th.002"}) EXPECT_TRUE(islink(f)) << f;
    std::filesystem::current_path(outside_);
    EXPECT_TRUE(storage::checkall(bookstoredesc()).empty());
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    EXPECT_EQ(s.count(), 5);
}

}  // namespace
