// Tables and indexes opened by the path exactly as given: lower-case names, absolute paths,
// relative paths through "..", long folders. The PC's name rule of the other constructors
// is kept (dbtable_test.cpp); here nothing is upper-cased, cut or given ".DBF".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "storage/dbtable.h"
#include "storage/keyindex.h"
#include "tests/storage/independent_reader.h"
#include "tests/storage/scratch.h"

namespace {

namespace fs = std::filesystem;

class ExactPath : public storagetest::scratch {
  protected:
    void SetUp() override {
        storagetest::scratch::SetUp();
        fs::create_directories("lc");
        fs::create_directories("work");
        fs::current_path("work");
    }
};

// Each way of naming a file ../lc/nc.dbf from the working directory "work".
std::vector<std::string> paths(const fs::path& top) {
    return {
        "../lc/nc.dbf",
        (top / "lc" / "nc.dbf").string(),
        "../work/../lc/./nc.dbf",
    };
}

void maketable(const char* path) {
    dbtable t(storage::exactpath, path);
    EXPECT_EQ(t.getstatus(), dbtable::kStatusNoFile) << path;
    t.create();
    ASSERT_EQ(t.getstatus(), 0) << path;
    t.addfield("NAME", 'C', 8, 0, 0);
    ASSERT_EQ(t.appendrec("nc      "), 0) << path;
}

TEST_F(ExactPath, TablesOpenAndCreateAtThePathAsGiven) {
    for (const std::string& p : paths(dir_)) {
        SCOPED_TRACE(p);
        fs::remove("../lc/nc.dbf");
        maketable(p.c_str());
        EXPECT_TRUE(fs::exists("../lc/nc.dbf"));
        EXPECT_FALSE(fs::exists("../lc/NC.DBF")) << "the name is not upper-cased";

        dbtable t(storage::exactpath, p.c_str());
        EXPECT_STREQ(t.filename(), p.c_str());
        ASSERT_EQ(t.getstatus(), 0);
        EXPECT_EQ(t.reccount(), 1);
        char* f = t.getfield(0, 1);
        EXPECT_STREQ(f, "nc      ");
        delete[] f;
        if (storagetest::have_dbfread()) {
            EXPECT_EQ(storagetest::dbfread_raw(p), "1 1\nnc      \n");
        }
    }
}

TEST_F(ExactPath, NamesKeepTheirCaseAndExtension) {
    // Three files that the PC's rule would all take for NC.DBF.
    const char* names[] = {"nc.dbf", "NC.DBF", "nc.table"};
    for (const char* n : names) {
        maketable(n);
        EXPECT_TRUE(fs::exists(n)) << n;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 3);
    dbtable pc("nc", 0, 8192);
    EXPECT_STREQ(pc.filename(), "NC.DBF");
    EXPECT_EQ(pc.getstatus(), 0) << "the PC's rule still finds its own file";
}

TEST_F(ExactPath, AMissingFileIsNotFoundAndNotMade) {
    dbtable t(storage::exactpath, "../lc/none.dbf");
    EXPECT_EQ(t.getstatus(), dbtable::kStatusNoFile);
    keyindex k(storage::exactpath, "../lc/none.ndx", 10);
    EXPECT_EQ(k.getstatus(), keyindex::kStatusNoFile);
    EXPECT_FALSE(fs::exists("../lc/none.dbf"));
    EXPECT_FALSE(fs::exists("../lc/none.ndx"));
}

TEST_F(ExactPath, IndexesOpenAtAnyPathOfAnyLength) {
    // A folder deep enough that the path is longer than the 75 characters the other
    // constructor keeps.
    fs::path deep = dir_ / "lc" / std::string(60, 'd') / std::string(60, 'e');
    fs::create_directories(deep);
    const std::string names[] = {"../lc/th.001", (dir_ / "lc" / "Th.002").string(),
                                 (deep / "keys.idx").string()};
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        {
            keyindex k(storage::exactpath, n.c_str(), 15);
            ASSERT_EQ(k.getstatus(), keyindex::kStatusNoFile);
            k.create();
            ASSERT_EQ(k.getstatus(), 0);
            k.insert("0131103628", 4);
            ASSERT_EQ(k.getstatus(), 0);
        }
        EXPECT_EQ(fs::file_size(n), 2061u + 27u);
        keyindex k(storage::exactpath, n.c_str(), 15);
        ASSERT_EQ(k.getstatus(), 0);
        idxnode found = k.find("0131103628", idxnode{}, 0, 0);
        EXPECT_LE(k.getstatus(), 1);
        EXPECT_EQ(found.recno, 4);
    }
}

}  // namespace
