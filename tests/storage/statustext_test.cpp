// Every status the table and the index report has a text of its own, told apart by the call
// that set it where one number means several things.
#include "storage/statustext.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "storage/dbtable.h"
#include "storage/keyindex.h"
#include "tests/storage/scratch.h"

namespace {

using storage::tablecall;

bool known(const char* text) {
    return text != nullptr && std::string(text).find("unknown") == std::string::npos;
}

TEST(StatusText, EveryTableStatusHasItsTextAfterEachCall) {
    const int16_t statuses[] = {
        dbtable::kStatusOk,        dbtable::kStatusNotDbase3, dbtable::kStatusInterrupted,
        dbtable::kStatusIndexByte, dbtable::kStatusNoFile,    dbtable::kStatusDamaged,
        dbtable::kStatusIo,        dbtable::kStatusReadOnly,  dbtable::kStatusShort};
    for (int16_t s : statuses)
        EXPECT_TRUE(known(storage::tablestatustext(s, tablecall::open))) << s;
    // Status 1 after each call that gives it a meaning of its own.
    std::set<std::string> ones;
    for (tablecall c : {tablecall::open, tablecall::create, tablecall::addfield, tablecall::read,
                        tablecall::update}) {
        ones.insert(storage::tablestatustext(1, c));
    }
    EXPECT_EQ(ones.size(), 5u);
    EXPECT_FALSE(known(storage::tablestatustext(99, tablecall::open)));
}

TEST(StatusText, EveryIndexStatusHasItsTextAfterEachOperation) {
    const int16_t statuses[] = {
        keyindex::kStatusOk,           keyindex::kStatusNoFile,      keyindex::kStatusNotFound,
        keyindex::kStatusShortRead,    keyindex::kStatusNodeWrite,   keyindex::kStatusHeaderWrite,
        keyindex::kStatusMarkerWrite,  keyindex::kStatusLinkFailed,  keyindex::kStatusStale,
        keyindex::kStatusNewNodeWrite, keyindex::kStatusShortHeader, keyindex::kStatusKeyLength};
    for (int16_t s : statuses) {
        for (int16_t op = 0; op <= 6; ++op) EXPECT_TRUE(known(storage::indexstatustext(s, op)));
    }
    // The same numbers after the open, a search and a step.
    EXPECT_NE(std::string(storage::indexstatustext(1, 0)), storage::indexstatustext(1, 3));
    EXPECT_NE(std::string(storage::indexstatustext(3, 3)), storage::indexstatustext(3, 4));
    EXPECT_EQ(std::string(storage::indexstatustext(2, 3)), "not found");
}

class StatusTextOfObjects : public storagetest::scratch {};

TEST_F(StatusTextOfObjects, TellWhatTheLastCallFound) {
    dbtable missing(storage::exactpath, "none.dbf");
    EXPECT_STREQ(storage::statustext(missing, tablecall::open),
                 "no such file, or it cannot be opened");
    keyindex index(storage::exactpath, "keys.idx", 8);
    EXPECT_STREQ(storage::statustext(index), "no such file, or it cannot be opened for update");
    index.create();
    index.find("absent", idxnode{}, 0, 0);
    EXPECT_STREQ(storage::statustext(index), "no key begins with the key's first byte");
}

}  // namespace
