// The book store's transactions: each kind's rule on the counts, the record appended to
// THLOG.DBF, the refusals (nothing written to either table), a sale beyond stock made only
// when confirmed, a change of the counts recorded as a count, the journal of units (one
// unit a transaction, taken away at close and every kMaxUnits units, read back whole or
// not at all), and the start-up finishing, or setting aside, what a crash left.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "storage/changefile.h"
#include "storage/storecheck.h"
#include "storage/storeseal.h"
#include "tests/storage/write_log.h"
#include "tests/support/temp_workdir.h"
#include "tests/tomehold/store_fixtures.h"
#include "tomehold/store/bookstore.h"
#include "tomehold/store/translog.h"
#include "tomehold/store/usage.h"

namespace {

using store_fixture::bookbytes;
using store_fixture::readfile;
using store_fixture::withfield;

// Positions in the table's order of fields, counted from 0, as bookfields is indexed; the price,
// used below as a bare 4, comes just before them.
constexpr int kOnHand = 5, kOnOrder = 6;

// Gives a field without its padding. For a field of spaces only, find_last_not_of returns npos,
// which wraps to 0 when 1 is added, so the result is an empty string.
std::string field(const bookrecord& r, int f) {
    std::string s(r.bytes + bookfields[f].offset, size_t(bookfields[f].width));
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

// The records of THLOG.DBF in the current folder, read back.
std::vector<logentry> logentries(std::vector<logrecord>* raw = nullptr) {
    // A caller that wants the raw bytes passes its own vector; otherwise a static one is reused,
    // cleared at each call.
    static std::vector<logrecord> kept;
    std::vector<logrecord>& recs = raw ? *raw : kept;
    recs.clear();
    dbtable t(kLogName, 0, 8192, true);
    std::vector<logentry> out;
    // A negative count is taken as no records, as it would become a huge size once converted.
    recs.resize(size_t(std::max(0, t.reccount())));
    for (int32_t n = 0; n < t.reccount(); ++n) {
        t.readrec(n, recs[size_t(n)].bytes);
        logentry e;
        EXPECT_TRUE(readlog(reinterpret_cast<const unsigned char*>(recs[size_t(n)].bytes), &e))
            << "record " << n;
        // An entry is kept even when its record could not be read, so the size of the result
        // always equals the number of records.
        out.push_back(e);
    }
    return out;
}

// Every file of the current folder removed, for the next case.
void emptyfolder() {
    // This deletes whatever the current folder holds, so call it only from a fixture that has
    // moved into a temporary one.
    for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e);
}

// A blank count and a count of zero are different things here: blank gives "", zero gives a
// number. Tenths are turned back into text, so 15 reads "1.5" and -10 reads "-1".
std::string countof(const countvalue& v) {
    return v.blank ? "" : counttext(v.tenths);
}

class StoreTransact : public test_support::temp_workdir {
  protected:
    // One book, its counts as given; its record number.
    int32_t book(const std::string& onhand, const std::string& onorder) {
        // This store is local and gone on return, so the test opens its own on files no one else
        // holds. The record number is looked up by the ISBN field after the add.
        bookstore s;
        EXPECT_TRUE(s.open().ok);
        bookrecord r = bookbytes({isbn, "A Title", "Ann", "", "9.95", onhand, onorder});
        EXPECT_EQ(s.add(r).stored, 1);
        return s.find(kIsbnField, r);
    }
    bookstore::transaction tx(txkind k, int copies) {
        bookstore::transaction t;
        t.kind = k;
        // Counts are kept in tenths, so 2 copies become 20. A test that needs a part of a copy
        // sets the member itself afterwards.
        t.copies = copies * 10;
        // The time is in seconds since midnight: 13 * 3600 + 5 * 60 + 9 is 47109, which the log
        // shows as 13:05:09.
        t.when = {20250314, 13 * 3600 + 5 * 60 + 9};
        return t;
    }
    const std::string isbn = "0201633612";
};

TEST_F(StoreTransact, EachKindChangesTheCountsByItsRuleAndIsRecordedInTheLog) {
    // A receipt lowers what is on order but stops at zero: 4 received against 3 ordered leaves 0,
    // not -1. A blank count on order stays blank on a receipt, while an order starts it from
    // nothing. A count replaces the number on hand instead of adding to it, and a sale keeps the
    // tenths: 2.5 less 1 is 1.5.
    struct {
        txkind kind;
        int copies;
        const char *onhand, *onorder;            // before
        const char *onhandafter, *onorderafter;  // after
    } cases[] = {
        {txkind::sale, 2, "5", "3", "3", "3"},
        {txkind::receipt, 4, "5", "3", "9", "0"},
        {txkind::receipt, 2, "5", "3", "7", "1"},
        {txkind::receipt, 2, "5", "", "7", ""},  // nothing on order stays so
        {txkind::customerreturn, 1, "5", "3", "6", "3"},
        {txkind::order, 6, "5", "3", "5", "9"},
        {txkind::order, 6, "", "", "", "6"},
        {txkind::count, 11, "5", "3", "11", "3"},
        {txkind::count, 0, "", "3", "0", "3"},
        {txkind::sale, 1, "2.5", "", "1.5", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(ruleof(c.kind).word) + " of " + std::to_string(c.copies) + " at " +
                     c.onhand + "/" + c.onorder);
        // Each case needs a log of its own, as exactly one record is expected in it below.
        emptyfolder();
        const int32_t recno = book(c.onhand, c.onorder);
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        bookstore::transacted r = s.transact(recno, isbn, tx(c.kind, c.copies));
        ASSERT_EQ(r.done, 1) << r.text;
        EXPECT_STREQ(r.text, "");
        bookrecord now;
        ASSERT_TRUE(s.read(recno, now));
        EXPECT_EQ(field(now, kOnHand), c.onhandafter);
        EXPECT_EQ(field(now, kOnOrder), c.onorderafter);
        EXPECT_EQ(field(now, kTitleField), "A Title") << "nothing else of the book changes";
        // Element 1 is the count after the transaction, as the result reports it; it must agree
        // with the record read back from the table.
        EXPECT_EQ(countof(r.onhand[1]), c.onhandafter);
        // Closing first matters: the journal is taken away and the seal that is checked below is
        // in place only after it.
        s.close();
        std::vector<logentry> log = logentries();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].date, 20250314);
        EXPECT_EQ(log[0].time, "13:05:09");
        EXPECT_EQ(log[0].isbn, isbn);
        EXPECT_EQ(log[0].kind, c.kind);
        // The log keeps the copies of the transaction itself in tenths, so a count of 11 is
        // recorded as 110, while the two counts beside it are those after the transaction.
        EXPECT_EQ(log[0].copies, c.copies * 10);
        EXPECT_EQ(log[0].price, "9.95") << "the book's price when none is given";
        EXPECT_EQ(countof(log[0].onhand), c.onhandafter);
        EXPECT_EQ(countof(log[0].onorder), c.onorderafter);
        // The full check finds nothing to report, so table, log and indexes agree after the
        // transaction.
        EXPECT_TRUE(storage::checkall(bookstoredesc()).empty());
        EXPECT_FALSE(std::filesystem::exists(kJournalFile)) << "taken away at close";
        EXPECT_TRUE(storage::storesealed(bookstoredesc()));
    }
}

TEST_F(StoreTransact, ASaleBeyondTheCopiesOnHandIsMadeOnlyWhenConfirmed) {
    const int32_t recno = book("2", "");
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    // The bytes are taken after the opening, so that anything the start-up writes is not mistaken
    // for a write of the refused sale.
    const std::string table = readfile(kTableFile), log = readfile(kLogFile);
    bookstore::transacted r = s.transact(recno, isbn, tx(txkind::sale, 3));
    EXPECT_EQ(r.done, 0);
    // This flag is what tells a question from a plain refusal: done is 0 in both, but here the
    // same sale may be sent again with confirmed set.
    EXPECT_TRUE(r.beyondstock);
    EXPECT_STREQ(r.text, "Only 2 copies on hand: sell 3 copies all the same?");
    EXPECT_EQ(countof(r.onhand[1]), "-1") << "what it would leave";
    EXPECT_EQ(readfile(kTableFile), table);
    EXPECT_EQ(readfile(kLogFile), log);
    EXPECT_FALSE(std::filesystem::exists(kJournalFile));
    // Confirmed, the same sale goes through and takes the count below zero: 2 less 3 is stored as
    // -1.
    bookstore::transaction t = tx(txkind::sale, 3);
    t.confirmed = true;
    r = s.transact(recno, isbn, t);
    EXPECT_EQ(r.done, 1) << r.text;
    EXPECT_FALSE(r.beyondstock);
    bookrecord now;
    ASSERT_TRUE(s.read(recno, now));
    EXPECT_EQ(field(now, kOnHand), "-1");
}

TEST_F(StoreTransact, ARefusedTransactionWritesNothing) {
    // Copies are in tenths here: 25 is two and a half, 10000 a thousand, -10 one below none. Only
    // a count may be 0. A receipt of 2 on 998 would make 1000, which the five-character field
    // cannot hold with its tenths, and 30 February fails as a date although its digits look right.
    struct {
        const char* what;
        txkind kind;
        int32_t copies;  // tenths
        const char* price;
        int32_t date;
        const char* onhand;
        const char* says;
    } cases[] = {
        {"no copies sold", txkind::sale, 0, "", 20250314, "5",
         "Copies must be a whole number from 1 to 999"},
        {"a part of a copy", txkind::receipt, 25, "", 20250314, "5",
         "Copies must be a whole number from 1 to 999"},
        {"a thousand", txkind::order, 10000, "", 20250314, "5",
         "Copies must be a whole number from 1 to 999"},
        {"a count below none", txkind::count, -10, "", 20250314, "5",
         "Copies must be a whole number from 0 to 999"},
        {"a price too long", txkind::sale, 10, "12345678", 20250314, "5",
         "Price is too long: 8 characters, at most 7 fit"},
        {"a day that is none", txkind::sale, 10, "", 20250230, "5",
         "The date is not a day of the calendar"},
        {"more on hand than the field holds", txkind::receipt, 20, "", 20250314, "998",
         "Books on Hand would be 1000, beyond what its field holds (-99.9 to 999.9)"},
        {"a stock that is no number", txkind::sale, 10, "", 20250314, "lots",
         "Books on Hand is not a number (\"lots\"); correct it first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emptyfolder();
        // The store refuses a count that is no number; another program may write one.
        std::vector<std::string> fields = {isbn, "A Title", "", "", "9.95", c.onhand};
        std::string rec;
        for (int f = 0; f < kBookFields; ++f) {
            std::string v = f < int(fields.size()) ? fields[size_t(f)] : "";
            // The record is built from the field widths alone. A value must not be longer than its
            // field, or the unsigned subtraction wraps and the string cannot be made.
            rec += v + std::string(size_t(bookfields[f].width) - v.size(), ' ');
        }
        store_fixture::maketable(store_fixture::booklayout(), {rec});
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        const std::string table = readfile(kTableFile), log = readfile(kLogFile);
        // tx multiplies by ten, so it is given 0 and the copies are set directly in tenths.
        bookstore::transaction t = tx(c.kind, 0);
        t.copies = c.copies;
        t.price = c.price;
        t.when.date = c.date;
        bookstore::transacted r = s.transact(0, isbn, t);
        EXPECT_EQ(r.done, 0);
        // A refusal is not a question: with this flag false, the caller has no reason to offer a
        // confirmation.
        EXPECT_FALSE(r.beyondstock);
        EXPECT_STREQ(r.text, c.says);
        EXPECT_EQ(readfile(kTableFile), table);
        EXPECT_EQ(readfile(kLogFile), log);
        // The journal must not appear either, since a unit left there would be carried out at the
        // next start.
        EXPECT_FALSE(std::filesystem::exists(kJournalFile));
    }
}

TEST_F(StoreTransact, AChangeOfTheCountsIsACountInTheLogAndOtherChangesAreNot) {
    // The book starts with 5 on hand and 2 on order, so both counts really change below.
    const int32_t recno = book("5", "2");
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        bookrecord now;
        ASSERT_TRUE(s.read(recno, now));
        // Field 4 is the price. The counts stay as they were, and that is what keeps this change
        // out of the log.
        bookrecord price = withfield(now, 4, "8.50");
        ASSERT_EQ(s.change(recno, isbn, price).done, 1);
        EXPECT_EQ(s.logcount(), 0) << "a price is no transaction";
        // Built on the record with the new price, so that this second change differs from the
        // stored book in the counts alone.
        bookrecord counts = withfield(withfield(price, kOnHand, "4"), kOnOrder, "7");
        bookstore::changed c = s.change(recno, isbn, counts);
        ASSERT_EQ(c.done, 1) << c.text;
        EXPECT_EQ(s.logcount(), 1);
    }
    std::vector<logentry> log = logentries();
    // Both counts changed at once, yet they make one entry and not two.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, txkind::count);
    // The copies of such an entry are the new number on hand, 4 in tenths, and not the difference
    // of 1 from the old one.
    EXPECT_EQ(log[0].copies, 40);
    EXPECT_EQ(countof(log[0].onhand), "4");
    EXPECT_EQ(countof(log[0].onorder), "7");
    // The entry carries the price stored by the earlier change, not the 9.95 the book began with.
    EXPECT_EQ(log[0].price, "8.50");
    EXPECT_TRUE(storage::checkall(bookstoredesc()).empty());
}

TEST_F(StoreTransact, EachTransactionIsAUnitOfTheJournalUntilTheyAreTakenAway) {
    // The stock has to last for all the sales of this test, kMaxUnits + 4 in number; one beyond it
    // would ask for a confirmation and fail.
    const int32_t recno = book("999", "");
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    // Three more than the journal holds before it is emptied: the first kMaxUnits are taken away
    // and three are left to be read back.
    const size_t made = storage::kMaxUnits + 3;
    for (size_t i = 0; i < made; ++i) {
        bookstore::transacted r = s.transact(recno, isbn, tx(txkind::sale, 1));
        ASSERT_EQ(r.done, 1) << r.text;
    }
    // The journal holds the units since the last time they were taken away.
    std::vector<storage::changeunit> units;
    // Set to true beforehand, so that the check below proves the call has cleared it.
    bool cut = true;
    int err = 0;
    ASSERT_EQ(storage::readunits(kJournalFile, kBookTableRecLen, &units, &cut, &err),
              storage::journalstate::whole);
    EXPECT_FALSE(cut);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].table, kLogFile);
    // Log records are numbered from 0, so the first unit left is the one that appends record
    // kMaxUnits.
    EXPECT_EQ(units[0].at, int32_t(storage::kMaxUnits));
    // An edit is a change of its own journal: the units are taken away first.
    bookrecord now;
    ASSERT_TRUE(s.read(recno, now));
    bookrecord edited = withfield(now, 4, "1.00");
    ASSERT_EQ(s.change(recno, isbn, edited).done, 1);
    EXPECT_FALSE(std::filesystem::exists(kJournalFile));
    // A sale after the edit starts a new journal, which the close then has to take away as well.
    ASSERT_EQ(s.transact(recno, isbn, tx(txkind::sale, 1)).done, 1);
    s.close();
    EXPECT_FALSE(std::filesystem::exists(kJournalFile));
    // The sales of the loop and the one after the edit; the change of price adds no record.
    EXPECT_EQ(logentries().size(), made + 1);
    // The same object is opened again after its close, so the count is read from the files and
    // shows that no sale was lost or made twice.
    ASSERT_TRUE(s.open().ok);
    ASSERT_TRUE(s.read(recno, now));
    EXPECT_EQ(field(now, kOnHand), std::to_string(999 - int(made) - 1));
}

// The journal of units in the write log: each unit appended to the journal and synced, and
// the journal's name synced in the folder after its first unit, before either table or an
// index is written for it; at the close, every other file synced, then the journal removed
// and its folder synced, and nothing written after.
TEST_F(StoreTransact, EachUnitAndTheJournalsNameAreOnTheDiskBeforeTheTablesAreTouched) {
    using storagetest::fileop;
    const int32_t recno = book("999", "");
    storagetest::writelog log;
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        // The log is hooked in after the opening, so it holds only the transactions and the close.
        // The close is called explicitly, because the hook is destroyed before the store and would
        // miss a close made by the destructor.
        storagetest::hooked h(&log);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(s.transact(recno, isbn, tx(txkind::sale, 1)).done, 1);
        s.close();
    }
    const int named = log.find(fileop::syncfolder, kJournalFile);
    const int removed = log.find(fileop::remove, kJournalFile);
    ASSERT_GE(named, 0) << "the journal's name synced";
    // Both positions serve as bounds for the loops below, so the test stops here if either is
    // missing or they are in the wrong order.
    ASSERT_GT(removed, named);
    EXPECT_LT(log.find(fileop::sync, kJournalFile), named) << "its first unit synced first";
    int units = 0;
    bool journalsynced = false;  // the journal's last operation so far is a sync
    for (int i = 0; i < removed; ++i) {
        const fileop& o = log.ops[size_t(i)];
        if (o.file == kJournalFile) {
            // Units are counted by writes: the total of 3 holds only if each unit reaches the
            // journal in a single write, the first with whatever starts the file.
            if (o.what == fileop::write) ++units;
            if (o.what == fileop::write || o.what == fileop::sync)
                journalsynced = o.what == fileop::sync;
        } else if (o.what == fileop::write || o.what == fileop::truncate) {
            // A write to a table or an index while the journal has unsynced bytes could reach the
            // disk before its unit, and a power cut would then leave a change that nothing can
            // finish.
            EXPECT_TRUE(journalsynced)
                << "operation " << i << " on " << o.file << " before its unit was synced";
            // Synced contents do not help if the folder has no entry for the file after a power
            // cut, so the name must be on the disk too.
            EXPECT_GT(i, named) << "operation " << i << " on " << o.file
                                << " before the journal's name was synced";
        }
    }
    EXPECT_EQ(units, 3);
    for (const char* f : {kTableFile, kLogFile, kIsbnIndexName, kTitleIndexName}) {
        std::vector<fileop> mine;
        // The comparison relies on the order of fileop's values: operations that come after sync
        // are left out. A value added before sync would be counted among these.
        for (int i = 0; i < removed; ++i)
            if (log.ops[size_t(i)].file == f && log.ops[size_t(i)].what <= fileop::sync)
                mine.push_back(log.ops[size_t(i)]);
        // The last of these operations must be a sync. Once the journal is gone nothing can repeat
        // a write that was lost, so a write after the last sync would be unprotected.
        EXPECT_TRUE(!mine.empty() && mine.back().what == fileop::sync)
            << f << " synced before the journal is removed";
    }
    // The search starts at the removal, because the folder was already synced once when the
    // journal was created.
    EXPECT_GT(log.find(fileop::syncfolder, kJournalFile, size_t(removed)), removed)
        << "the folder synced after the journal's removal";
    // (The seal over the store's files is written after: it says they are whole.)
    const std::set<std::string> data = {kTableFile, kLogFile, kIsbnIndexName, kTitleIndexName};
    // Only the four data files are looked at, so other files may still be written after the
    // removal.
    for (size_t i = size_t(removed); i < log.ops.size(); ++i) {
        EXPECT_FALSE(log.ops[i].what == fileop::write && data.count(log.ops[i].file) > 0)
            << "a write after the removal: " << log.ops[i].file;
    }
}

// The files as a kill left them after a unit was synced: the journal holds the unit, and
// the table and the log are as they were before it, as they were after it, or between.
class StoreUnitLeft : public StoreTransact {
  protected:
    void SetUp() override {
        // The base fixture goes first: the files made below belong in its temporary folder.
        StoreTransact::SetUp();
        recno = book("5", "");
        // Taken when the helper's store is gone, so this is a cleanly closed state: 5 on hand and
        // an empty log.
        before = {readfile(kTableFile), readfile(kLogFile)};
        {
            bookstore s;
            ASSERT_TRUE(s.open().ok);
            ASSERT_EQ(s.transact(recno, isbn, tx(txkind::sale, 2)).done, 1);
            // Read while the store is still open, as closing it removes the journal. The tables
            // are read at the same point, when the sale has already been written to them.
            journal = readfile(kJournalFile);
            after = {readfile(kTableFile), readfile(kLogFile)};
        }
        ASSERT_FALSE(journal.empty());
    }
    // Opens the store and checks the book and the log are as after the sale.
    void restartsaysandholds(const std::string& said) {
        {
            bookstore s;
            bookstore::opening o = s.open();
            ASSERT_TRUE(o.ok) << o.text;
            // One line only: finishing the unit must not bring up a second repair, such as a
            // complaint about the log or an index.
            ASSERT_EQ(o.repaired.size(), 1u);
            EXPECT_EQ(o.repaired[0], said);
            bookrecord now;
            ASSERT_TRUE(s.read(recno, now));
            // 5 less the 2 sold. It would be 1 if a sale already in the table were applied a
            // second time.
            EXPECT_EQ(field(now, kOnHand), "3");
        }
        EXPECT_FALSE(std::filesystem::exists(kJournalFile));
        std::vector<logentry> log = logentries();
        // One record, also when the log already had it before the start: finishing a unit puts the
        // record in its place and does not append another.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].copies, 20);
        EXPECT_TRUE(storage::checkall(bookstoredesc()).empty());
    }
    int32_t recno = -1;
    // In both pairs the first member is the book table and the second the log.
    std::pair<std::string, std::string> before, after;
    std::string journal;
};

TEST_F(StoreUnitLeft, AStartFinishesTheUnitWhateverOfItWasWritten) {
    const std::string said =
        "tomehold: TH.JNL: the change of record 0 with its record of THLOG.DBF was under way; "
        "finished";
    // The four combinations cover a stop before either file was written, between the two in either
    // order, and after both but before the journal was removed. The message is the same for all.
    for (int tablestate = 0; tablestate < 2; ++tablestate) {
        for (int logstate = 0; logstate < 2; ++logstate) {
            SCOPED_TRACE("table " + std::string(tablestate ? "after" : "before") + ", log " +
                         (logstate ? "after" : "before"));
            store_fixture::writefile(kTableFile, tablestate ? after.first : before.first);
            store_fixture::writefile(kLogFile, logstate ? after.second : before.second);
            // The journal is put back each time, because the start before has finished its unit
            // and removed it.
            store_fixture::writefile(kJournalFile, journal);
            restartsaysandholds(said);
        }
    }
}

TEST_F(StoreUnitLeft, ALogRecordAPowerCutToreIsWrittenWholeAgain) {
    // The log's new record there, its bytes zero from some point on (a block not written).
    std::string log = after.second;
    // The file ends with a one-byte end marker and the record lies just before it, so its start is
    // the size less 1 less the record length.
    const size_t rec = log.size() - 1 - kLogTableRecLen;
    // The first 20 of the record's 62 bytes stay and the other 42 become zero, so the log has the
    // right length and count but a record that is not whole.
    std::fill(log.begin() + long(rec) + 20, log.begin() + long(rec) + kLogTableRecLen, '\0');
    store_fixture::writefile(kTableFile, after.first);
    store_fixture::writefile(kLogFile, log);
    store_fixture::writefile(kJournalFile, journal);
    restartsaysandholds(
        "tomehold: TH.JNL: the change of record 0 with its record of THLOG.DBF was under way; "
        "finished");
}

TEST_F(StoreUnitLeft, AUnitCutShortWasNotMadeAndOneThatDoesNotFitIsSetAside) {
    // Cut inside the unit: nothing of it is made, the files as before.
    store_fixture::writefile(kTableFile, before.first);
    store_fixture::writefile(kLogFile, before.second);
    // Without its last three bytes the unit cannot be complete. As the tables are written only
    // after the unit is synced, they must still be as before, and dropping it loses nothing that
    // was begun.
    store_fixture::writefile(kJournalFile, journal.substr(0, journal.size() - 3));
    {
        bookstore s;
        bookstore::opening o = s.open();
        ASSERT_TRUE(o.ok) << o.text;
        ASSERT_EQ(o.repaired.size(), 1u);
        EXPECT_EQ(o.repaired[0],
                  "tomehold: TH.JNL: a change not written whole (nothing of it was made); removed");
        bookrecord now;
        ASSERT_TRUE(s.read(recno, now));
        // Still the 5 from before the sale, and no log record: the cut unit left no trace in
        // either file.
        EXPECT_EQ(field(now, kOnHand), "5");
        EXPECT_EQ(s.logcount(), 0);
    }
    // A table restored from another day: the unit is kept aside and nothing of it written.
    std::string other = before.first;
    // Counted from the end of the file: back over the end marker and the last record, then on past
    // the deletion flag to the field.
    const size_t onhand =
        other.size() - 1 - kBookTableRecLen + 1 + size_t(bookfields[kOnHand].offset);
    // The count becomes 8, while the unit knows the record only with 5 before the sale and 3 after
    // it. Writing the unit over it would destroy a state it was not made from.
    other[onhand] = '8';
    store_fixture::writefile(kTableFile, other);
    store_fixture::writefile(kLogFile, before.second);
    store_fixture::writefile(kJournalFile, journal);
    {
        bookstore s;
        bookstore::opening o = s.open();
        ASSERT_TRUE(o.ok) << o.text;
        ASSERT_EQ(o.repaired.size(), 1u);
        EXPECT_EQ(o.repaired[0],
                  "tomehold: TH.JNL: the change of record 0 with its record of THLOG.DBF does not "
                  "fit the table (record 0 is in none of the states the changes gave it); moved "
                  "to TH.JNL.bad, nothing of it written");
        EXPECT_EQ(s.logcount(), 0);
    }
    // The journal set aside is byte for byte the one found, so what it held can still be looked
    // into.
    EXPECT_EQ(readfile("TH.JNL.bad"), journal);
}

// The Usage Report from the store's own files, as the screens take it: sales less returns in
// the period, sold per month, on hand, months left; counts and deliveries no sales; a book
// deleted since is still in it, without its title.
TEST_F(StoreTransact, TheUsageReportOfAPeriodFromTheStore) {
    const int32_t recno = book("20", "");
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    bookrecord other = bookbytes({"0131103628", "Other", "", "", "5.00", "9"});
    // The second book, hence record 1, which the sales and the removal below name directly.
    ASSERT_EQ(s.add(other).stored, 1);
    struct {
        int32_t recno;
        const char* isbn;
        txkind kind;
        int copies;
        int32_t date;
    } made[] = {
        {recno, "0201633612", txkind::sale, 4, 20250105},
        {recno, "0201633612", txkind::customerreturn, 1, 20250106},
        {recno, "0201633612", txkind::receipt, 10, 20250107},
        {recno, "0201633612", txkind::count, 30, 20250108},
        {recno, "0201633612", txkind::sale, 3, 20250201},  // after the period
        {1, "0131103628", txkind::sale, 7, 20250131},
    };
    for (const auto& m : made) {
        bookstore::transaction t = tx(m.kind, m.copies);
        // The period is judged by the date given with each transaction, so the result does not
        // depend on the day the test is run.
        t.when.date = m.date;
        ASSERT_EQ(s.transact(m.recno, m.isbn, t).done, 1);
    }
    // Removed after its sale was logged: its row can then come only from the log, which has the
    // ISBN but not the title.
    ASSERT_EQ(s.remove(1, "0131103628").done, 1);
    std::vector<usagerow> rows;
    // Starts at -1, so that the 0 expected below must have been set by the call.
    int64_t damaged = -1;
    std::string why;
    // Sixty days: per month is half of what was sold.
    ASSERT_TRUE(s.usage({20250101, 20250301}, &rows, &damaged, &why)) << why;
    EXPECT_EQ(damaged, 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].isbn, "0131103628") << "the most sold first";
    EXPECT_FALSE(rows[0].stored) << "deleted since";
    // In tenths: seven copies, against six for the other book, which puts this row first.
    EXPECT_EQ(rows[0].sold, 70);
    EXPECT_FALSE(rows[0].monthsleft.has_value() && *rows[0].monthsleft > 0) << "none on hand";
    EXPECT_EQ(rows[1].isbn, "0201633612");
    EXPECT_EQ(rows[1].title, "A Title");
    // Four sold less one returned and three more in February make six; the receipt and the count
    // add nothing.
    EXPECT_EQ(rows[1].sold, 60);
    EXPECT_DOUBLE_EQ(rows[1].permonth, 3.0);
    // The count set 30 and the sale of 3 after it leaves 27, whatever the earlier transactions had
    // made of the stock.
    EXPECT_EQ(rows[1].onhand.tenths, 270);
    ASSERT_TRUE(rows[1].monthsleft.has_value());
    // 27 on hand at 3 a month last nine months.
    EXPECT_DOUBLE_EQ(*rows[1].monthsleft, 9.0);
    // The shorter period ends a day before the other book's only sale, so that book has no row,
    // and it leaves out the February sale too.
    ASSERT_TRUE(s.usage({20250102, 20250130}, &rows, &damaged, &why)) << why;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].sold, 30) << "four sold, one back";
}

TEST_F(StoreTransact, AJournalOfUnitsIsReadWholeUnitByUnit) {
    std::vector<unsigned char> rec(kBookTableRecLen, ' ');
    storage::changeunit u;
    u.change = {0, rec, rec};
    // The record after the change must differ from the one before it in some byte; otherwise the
    // unit would describe no change at all.
    u.change.after[5] = 'x';
    u.table = kLogFile;
    u.at = 0;
    u.appended.assign(kLogTableRecLen, ' ');
    storage::unitjournal j;
    int err = 0;
    ASSERT_TRUE(j.add("J", u, &err));
    // The second unit appends the next log record but is otherwise the same, so both take up the
    // same number of bytes, which the arithmetic below relies on.
    u.at = 1;
    ASSERT_TRUE(j.add("J", u, &err));
    EXPECT_EQ(j.units(), 2u);
    j.close();
    const std::string whole = readfile("J");
    // Writes the given bytes over the file and returns how many units were read from it. The state
    // is not looked at here; only the count and the cut flag are.
    auto read = [&](const std::string& bytes, bool* cut) {
        store_fixture::writefile("J", bytes);
        std::vector<storage::changeunit> units;
        storage::readunits("J", kBookTableRecLen, &units, cut, &err);
        return units.size();
    };
    bool cut = false;
    EXPECT_EQ(read(whole, &cut), 2u);
    EXPECT_FALSE(cut);
    // One missing byte costs the whole second unit, while the first is still read.
    EXPECT_EQ(read(whole.substr(0, whole.size() - 1), &cut), 1u) << "the second cut short";
    EXPECT_TRUE(cut);
    // Zero bytes, as a file extended but not filled would have, are no unit: both units before
    // them stand, and the tail is reported as cut.
    EXPECT_EQ(read(whole + std::string(100, '\0'), &cut), 2u) << "zero bytes after them";
    EXPECT_TRUE(cut);
    std::string flipped = whole;
    // Byte 20 lies in the first unit, behind the 8 bytes of magic. The second unit is untouched
    // but is not read either, as reading stops at the first that fails.
    flipped[20] ^= 1;
    EXPECT_EQ(read(flipped, &cut), 0u) << "the first one's digest no longer holds";
    // The second unit alone, after the magic: its digest follows from the first's.
    const size_t first = (whole.size() - 8) / 2;
    EXPECT_EQ(read(whole.substr(0, 8) + whole.substr(8 + first), &cut), 0u);
    std::vector<storage::changeunit> units;
    store_fixture::writefile("J", whole);
    // A record length that is off by two does not match the units, so they are not taken for
    // changes of that table.
    ASSERT_EQ(storage::readunits("J", kBookTableRecLen + 2, &units, &cut, &err),
              storage::journalstate::partial)
        << "another table's record length";
}

TEST_F(StoreTransact, ADamagedOrForeignLogIsRepairedOrRefusedAtTheStart) {
    book("5", "");
    {
        bookstore s;
        ASSERT_TRUE(s.open().ok);
        ASSERT_EQ(s.transact(0, isbn, tx(txkind::sale, 1)).done, 1);
    }
    // A partial record behind the last one: cut, and kept.
    std::string log = readfile(kLogFile);
    // The end marker is dropped and 30 spaces follow the only record, less than the 62 bytes a
    // record takes.
    store_fixture::writefile(kLogFile, log.substr(0, log.size() - 1) + std::string(30, ' '));
    {
        bookstore s;
        bookstore::opening o = s.open();
        ASSERT_TRUE(o.ok) << o.text;
        ASSERT_EQ(o.repaired.size(), 1u);
        // rfind from position 0 tests only the beginning of the line, since the name of the file
        // that keeps the cut bytes goes on after the text given here.
        EXPECT_EQ(o.repaired[0].rfind("tomehold: THLOG.DBF: repaired: a partial record of 30 "
                                      "bytes cut, the end marker written, what it cut or "
                                      "overwrote kept in THLOG.DBF.cut-",
                                      0),
                  0u)
            << o.repaired[0];
        // The whole record in front of the partial one has survived the cut.
        EXPECT_EQ(s.logcount(), 1);
    }
    EXPECT_TRUE(storage::checkall(bookstoredesc()).empty());
    // Another program's table under the name: refused, and left as it is.
    std::filesystem::remove(kLogFile);
    // The indexes go as well, as they still name a book while the table made below is empty.
    std::filesystem::remove(kIsbnIndexName);
    std::filesystem::remove(kTitleIndexName);
    // The book table itself serves as the foreign file: a well-formed table, but with records of
    // 338 bytes where the log has 62.
    std::filesystem::rename(kTableFile, kLogFile);
    store_fixture::maketable(store_fixture::booklayout());
    const std::string foreign = readfile(kLogFile);
    bookstore s;
    bookstore::opening o = s.open();
    EXPECT_FALSE(o.ok);
    EXPECT_STREQ(o.text,
                 "tomehold: THLOG.DBF is not a transactions table: record length 338, "
                 "expected 62\n");
    // A refused file is not repaired, cut or replaced, so whoever owns it finds it unchanged.
    EXPECT_EQ(readfile(kLogFile), foreign);
}

}  // namespace
