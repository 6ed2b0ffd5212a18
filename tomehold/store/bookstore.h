// bookstore: the books of the program, one record each in the table TH.DBF, with two index
// files beside it, Th.001 on the ISBN and Th.002 on the title, kept in step with the table
// and used to refuse a book whose ISBN or title is already stored, and the transactions table
// THLOG.DBF (translog.h). All live in the current directory. tomehold adds books and makes
// the counter's transactions; thbooks also changes and deletes them, each change written down
// first in the journal TH.JNL beside them (storage/changefile.h).
//
// The store needs no screen: what it has to tell comes back as text in its results, and
// the program decides how to show it.
//
// Several programs at once: each holds a session on the store (storage/storelock.h) from
// before any of its files is read, beside any number of others (tomehold at each counter,
// thbooks), and each change (an add, an edit, a deletion, a transaction, a group of an
// import; start-up's check and repair) takes the writer's lock for itself alone. Under it,
// before anything is looked up, the program's view of the files is brought up to date with
// what the others wrote since its last look (storage/changecount.h tells whether anything
// did; the table's header, each index's header and the entries added since are read,
// nothing more), so that every check of the change (a duplicate ISBN or title among them)
// sees every change made before it. A change another program left half made (it was
// killed) is finished or taken back first, as a start does. A reader waits for the change
// under way. The last program to leave seals the store; a repair that rewrites the files
// (thcheck --repair) needs the store alone.
//
// A book the store reported stored is never lost. Start-up checks what a crash or a failed
// write can have left (storage/storecheck.h) and repairs it, one line said for each file
// repaired: the table keeps every whole record, an index is rebuilt from the table. The
// order of an add's writes, each file's own being its format's (storage/tablefile.h,
// storage/indexfile.h):
//   S1. the table record, appended and synced: from then on the book can always be found
//       again, for every index is rebuilt from the table when a crash damaged it;
//   S2. then each index of the description in turn (bookindexes: the ISBN's, then the
//       title's);
//   S3. a step that fails takes back the steps before it (an index takes back its own failed
//       insertion), so no index entry names a record that is not there, no live record is
//       missing from an index, and the next add lands where it belongs; the table's take-back
//       is synced before the next append, so no power cut can mix the two records; what
//       cannot be taken back leaves the store taking no books until a start-up has repaired
//       it;
//   S4. a book is reported stored only when every step took it;
//   S5. in a group of adds (groupsyncs, an import's), S1's sync is made once for the group,
//       by commit, and no book of the group is reported stored before commit has returned:
//       a power cut may lose the books of the group under way, never one reported, and
//       leaves none of them torn as a live book (the start-up tells a torn record by its two
//       ends, storage/tablefile.h T5). A kill loses none (every write is in the system's
//       cache once made).
// A change of a stored book (change, remove) goes in the order of storage/changefile.h (R1
// to R4): the journal written and synced, the record rewritten in the table and synced, the
// keys that move moved in each index and the indexes synced, the journal removed. A crash at
// any instant leaves the book as before or, once the journal is whole, as after: start-up
// finishes the change from the journal (and says so in one line). A deleted record keeps its
// bytes with the flag '*' (as dBASE deletes one) and has no keys; the count is the live
// books'.
// A transaction of the counter (transact: a sale, a delivery, a return, an order, a count)
// changes the book's counts and appends its record to the transactions table THLOG.DBF
// (tomehold/store/translog.h) as one unit of the journal (storage/changefile.h, U1 to U5):
// the unit written and synced first, then the book's record, then the transaction's, each
// unsynced, so that a transaction costs one sync, as an add does; a crash at any instant
// leaves both as before or, once the unit is synced, both as after, never one without the
// other. A change of a book's counts by change is a unit too, its record of the kind Count.
// The units are made durable in their files and the journal removed (U5) when the store is
// closed, before an edit or deletion, and every kMaxUnits units.
// A TERM, HUP or INT that arrives meanwhile takes effect once the add or change is over.
#pragma once

#include <signal.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/changecount.h"
#include "storage/changefile.h"
#include "storage/dbtable.h"
#include "storage/keyindex.h"
#include "storage/storecheck.h"
#include "storage/storelock.h"
#include "tomehold/store/bookrecord.h"
#include "tomehold/store/isbn.h"
#include "tomehold/store/storefile.h"
#include "tomehold/store/storenotes.h"
#include "tomehold/store/storeprograms.h"
#include "tomehold/store/storesettings.h"
#include "tomehold/store/translog.h"
#include "tomehold/store/usage.h"

// The file names of the store, in the current directory.
inline constexpr const char* kTableName = "th";
inline constexpr const char* kTableFile = "TH.DBF";  // the table class's name for kTableName
inline constexpr const char* kIsbnIndexName = "Th.001";
inline constexpr const char* kTitleIndexName = "Th.002";
inline constexpr const char* kJournalFile = "TH.JNL";  // storage::journalpath of kTableFile
inline constexpr const char* kSealFile = "TH.SEL";     // the store's seal (storage/storeseal.h)
// The key order of each index, derived from it and kept beside it (storage/indexorder.h).
inline constexpr const char* kIsbnOrderName = "Th.O01";
inline constexpr const char* kTitleOrderName = "Th.O02";
// A reader's record of a store it found sound by checking it whole (bookstorecheckdesc).
inline constexpr const char* kCheckedFile = "TH.CHK";
inline constexpr uint8_t kIsbnKeyLen = 15;
inline constexpr uint8_t kTitleKeyLen = 60;

// One index of the store: its file, its key length, the book field it holds (bookfields[field])
// and its name in the messages.
struct bookindex {
    const char* file;
    uint8_t keylen;
    int field;
    const char* which;  // "ISBN": "Duplicate ISBN found", "Oops, and ISBN index error"
    const char* order;  // its key order's file
};
constexpr int kBookIndexes = 2;
// The store's indexes, in the order an add looks a book up in them (a book whose ISBN and
// title are both stored is told by its ISBN) and writes them. The store is this description:
// its open, check, repair, add and take-back go through these in turn.
inline constexpr bookindex bookindexes[kBookIndexes] = {
    {kIsbnIndexName, kIsbnKeyLen, kIsbnField, "ISBN", kIsbnOrderName},
    {kTitleIndexName, kTitleKeyLen, kTitleField, "TITLE", kTitleOrderName},
};

class bookstore {
  public:
    static constexpr int kTextMax = 160;

    // The outcome of open: ok, or the text to print on standard output before the program
    // ends with exit status 1: one line naming the file and what is wrong with it
    // ("tomehold: Th.001: Permission denied", "tomehold: TH.DBF is not a book table: record
    // length 24, expected 338"), or the program that holds the store ("tomehold: the books
    // in this folder are open in another tomehold (process 1234)"). An index that exists but
    // cannot be read as one is told as it always was, with its status ("Oops, and ISBN index
    // error 129"), then a line naming the file and saying that `thcheck --repair` builds it
    // again from the table.
    struct opening {
        bool ok = false;
        char text[kTextMax] = {};
        // What start-up repaired, one line a file, to print before the program goes on
        // ("tomehold: Th.002: an insertion was interrupted (marker 'A'); rebuilt from TH.DBF
        // (1000 keys)").
        std::vector<std::string> repaired;
    };
    // The outcome of add: stored is 1 when the book was stored, 0 when it was not; text is
    // what to show the user about a book not stored, empty when there is nothing to show
    // (an ISBN or title empty or only spaces). A count that is not a number is told as
    // bookfault says it ("Books on Hand must be a number from -99.9 to 999.9, one decimal at
    // most"), a duplicate with the search's status and last operation ("Duplicate ISBN
    // found: # 1, 3"), a failed write in words, with the file and
    // the system's reason ("Book not stored: TH.DBF could not be written (No space left on
    // device)").
    struct adding {
        int16_t stored = 0;
        char text[kTextMax] = {};
        int32_t recno = -1;  // the stored book's record number
    };
    // The outcome of change and remove: done is 1 when the book is as asked (a change that
    // changes nothing is done too), 0 when it is as it was; text says why not ("Duplicate
    // TITLE found: # 1, 3", "Book not changed: TH.JNL could not be written (No space left on
    // device)"), or, when done, what is still to finish (an index the change could not
    // write, which the next start-up repairs). pending: not done, but decided: the table
    // could be neither changed nor put back, and the next open of the store finishes the
    // change from its journal (the text says so); the store takes no more changes until then.
    // misnamed: not done, for the record does not hold the book named (the indexes and the
    // table disagree); the store was then checked in full, and what that repaired is in
    // repaired, one line a file.
    struct changed {
        int16_t done = 0;
        bool pending = false;
        bool misnamed = false;
        char text[kTextMax] = {};
        std::vector<std::string> repaired;
    };
    // A transaction of the counter (translog.h): its kind, the copies it names (in tenths,
    // whole copies), the price as typed (code page 437; empty for the book's) and its day and
    // time (a date of 0 for now). A sale of more copies than are on hand is made only when
    // confirmed.
    struct transaction {
        txkind kind = txkind::sale;
        int32_t copies = 10;
        std::string price;
        logwhen when;
        bool confirmed = false;
    };
    // The outcome of transact: as change's, and, when not done for that reason alone,
    // beyondstock (a sale of more copies than are on hand, not confirmed: the text asks);
    // the book's counts before and after (as they would be, for beyondstock).
    struct transacted : changed {
        bool beyondstock = false;
        countvalue onhand[2], onorder[2];  // before, after
    };

    bookstore() = default;
    ~bookstore();
    bookstore(const bookstore&) = delete;
    bookstore& operator=(const bookstore&) = delete;

    // Takes the store's lock for program (storeprograms.h), whose name begins the texts of
    // the outcome; reads the settings (TH.INI, settings.h: a damaged file refuses the store,
    // unless newsettings, for a session that writes them anew); opens the three files,
    // creating those that are missing, then
    // checks them and repairs what a crash left (an index missing beside a table of books is
    // built from it). A store another program holds, or one it cannot use, is refused before
    // any of its files is created or written (a store without a table is held through the
    // new table's file, TH~.DBF, which goes again when the store is refused): a file that
    // exists but does not open for reading and writing, a table that is not a book table,
    // an index that cannot be read as one, indexes of books whose table is missing, damage
    // that cannot be repaired. When creating a missing file fails, the files this open
    // created are removed again. On failure nothing is left open.
    opening open(int program = kTomeholdProgram, bool newsettings = false);
    // Closes the title index, then the ISBN index, then the table, and gives up the lock.
    void close();

    // Stores a book whose fields hold the typed texts (each NUL-terminated unless it fills
    // its field), padding the record in place.
    adding add(bookrecord& rec);
    // The number of books: the ISBN index's key count; 0 while the store is not open. While
    // an index is damaged (see broken) the count it had before.
    int32_t count() const;
    // For a program waiting on its user (looked at about once a second): whether other
    // programs changed the store since this one last looked, and then its view brought up to
    // date (a change a killed program left finished, as a change does). One read of the
    // change counter when nothing changed; no wait beyond a moment for a change under way.
    bool refresh();
    // What the store repaired since the last call while it brought its view up to date (a
    // change a killed program left), one line a file.
    std::vector<std::string> takerepaired();

    // The store's settings as open read them (the defaults when TH.INI is missing or was
    // damaged for a session opened with newsettings).
    const storesettings& settings() const { return settings_; }
    // Writes the settings (settings.h), as a change readers wait for; the store follows them
    // from then on. False, with the reason.
    bool setsettings(const storesettings& s, std::string* why);
    // What to say of the open store besides its repairs (storenotes.h): ISBNs not in digit
    // form. Reads the ISBN index.
    std::vector<std::string> notes();
    // The records whose ISBN is not in digit form (storenotes.h), in ISBN order; the titles
    // more than one book holds. Each walks an index.
    std::vector<namedrecord> notindigits();
    int32_t sharedtitles();

    // With on, the adds that follow are a group (S5): the table is synced by commit, not by
    // each add. Off again commits.
    bool groupsyncs(bool on, std::string* why);
    // The group's books made durable (the table synced); false, with the system's reason,
    // when the sync failed: the books added since the last commit may then be lost.
    bool commit(std::string* why);

    // A change names its book twice, by its record number and by its ISBN (as typed; a
    // record holds it completed as add completes it). A record that does not hold that ISBN
    // refuses the change: the store's files disagree (an index another program or a restore
    // left behind the table), so the store is checked in full and repaired at once, as after
    // a crash, and the refusal says so (misnamed).
    //
    // Changes the live book of record recno, whose ISBN is isbn, to rec's fields (typed
    // texts, NUL-terminated unless they fill their fields, completed in place as add
    // completes them; a new ISBN as its digits, one left as it is as it is stored), with
    // add's checks: bookfault (its text said, an empty key too; the check digit of a new ISBN
    // only), and no other book of a new ISBN (in either form) or, while editions is off, of a
    // new title.
    changed change(int32_t recno, const std::string& isbn, bookrecord& rec);
    // Deletes the live book of record recno, whose ISBN is isbn: its record flagged deleted,
    // its keys out of both indexes.
    changed remove(int32_t recno, const std::string& isbn);
    // Makes transaction t of the live book of record recno, whose ISBN is isbn: its counts
    // changed by the kind's rule and the transaction's record appended to THLOG.DBF, one
    // unit. Refused, with the words, for copies not a whole number the kind takes (1 to
    // 999; a count 0 to 999), a price longer than its field, a day that is not one, a count
    // of the book that is not a number, one the rule would take beyond its field, and a
    // sale beyond the copies on hand unless confirmed.
    transacted transact(int32_t recno, const std::string& isbn, const transaction& t);
    // The number of records of THLOG.DBF, and record n's data (kLogRecordLen bytes, after its
    // flag) into rec: false when there is none, it is flagged deleted or it cannot be read.
    int32_t logcount() const;
    bool readlogrecord(int32_t n, logrecord& rec);
    // The Usage Report of period p (usage.h) from the store's own files, for the screens:
    // the books sold found through the ISBN index. False, with the line to say, when
    // THLOG.DBF cannot be read; damaged records left out are counted in damaged.
    bool usage(const usageperiod& p, std::vector<usagerow>* rows, int64_t* damaged,
               std::string* why);

    // The record numbers of the stored books whose ISBN (f kIsbnField: in any written form,
    // as ISBN-10 or ISBN-13, isbn.h findisbn) or title (f kTitleField: every edition) is the
    // text of field f in rec, completed as add completes it; none when the store is not open.
    std::vector<int32_t> findall(int f, const bookrecord& rec);
    // The record numbers of the stored books of a typed ISBN (any length, isbn.h findisbn),
    // and the index's entries that name them (each with its key).
    std::vector<int32_t> findbyisbn(std::string_view typed);
    std::vector<indexentry> isbnentries(std::string_view typed);
    // The first of them; -1 when there is none.
    int32_t find(int f, const bookrecord& rec);
    // The stored record recno into rec; false when there is no such record, it is flagged
    // deleted, or it could not be read.
    bool read(int32_t recno, bookrecord& rec);
    // The table's records, live and deleted: read's record numbers are 0 to records() - 1.
    int32_t records() const;

    // The books in title order (the title index's), by place, 0 the first, for a list that
    // shows them all; each answer costs a few searches of the index, whatever the number of
    // books. The record of the book at place n, -1 when there is none; the place of the first
    // book whose title is at or after text (its bytes compared, as many as it has; the count
    // when there is none); the place of the live book of record recno, -1 when there is none.
    // titlecount: the books so listed, the title index's keys.
    int32_t titlecount() const;
    int32_t titleat(int32_t n);
    int32_t titleplace(std::string_view text);
    int32_t titleplaceof(int32_t recno);

  private:
    friend struct inchange;
    const char* self() const { return programname(program_); }
    bool enterchange(std::string* why);
    void leavechange();
    bool catchup(std::string* why);
    bool followfiles();
    bool reopen(bool kept, std::string* why);
    void startcount(const storage::changecount& found);
    void notefiles();
    static uint64_t newcount();
    struct found {
        storefile table;
        storefile index[kBookIndexes];  // as bookindexes
    };
    bool lockstore(opening& r);
    bool loadsettings(bool newsettings, opening& r);
    void scanisbnindex();
    void noteisbn(const bookrecord& rec);
    bool openfiles(const found& files, opening& r);
    void closefiles();
    void keeporders();
    void renewordersif();
    // The entries an index's view may hold beyond its order file before the order is
    // written again.
    static constexpr int32_t kUnordered = 4096;
    bool opentable(const storefile& file, opening& r);
    bool openindex(int i, opening& r);
    bool createtable(opening& r);
    bool checkandrepair(opening& r, bool full = false);
    bool checkinfull(std::vector<std::string>* said);
    std::vector<keyindex*> opened() const;
    void removecreated(const found& files);
    bool write(bookrecord& rec, adding& r);
    void takeback();
    void settle();
    void rebuild(int i);
    bool isopen() const;  // the table and every index open
    std::vector<indexentry> matches(int i, const bookrecord& rec);
    bool duplicate(int i, const bookrecord& rec, int32_t self, char* text, size_t n);
    bool changeable(int32_t recno, const std::string& isbn, bookrecord& now, changed& r);
    keyindex* titles() const;
    changed rewrite(const storage::recordchange& c);
    bool openlog(opening& r);
    bool countschange(const bookrecord& now, const bookrecord& rec);
    changed changecounts(int32_t recno, const bookrecord& now, const bookrecord& rec);
    void writeunit(const storage::changeunit& u, changed& r);
    bool checkpoint(std::string* why);

    std::unique_ptr<dbtable> booktable;
    std::unique_ptr<keyindex> indexes[kBookIndexes];  // as bookindexes
    std::unique_ptr<dbtable> logtable;                // THLOG.DBF
    storage::unitjournal units;                       // the units since the last U5
    bool createdlog = false;                          // this open made THLOG.DBF
    storage::writerlock lock;
    int program_ = kTomeholdProgram;
    bool createdtable = false;  // this open made TH.DBF
    // An index an add could neither complete nor take back, nor rebuild: no more books until
    // a start-up has repaired it.
    const char* broken = nullptr;
    int32_t lastcount = 0;  // the count before the add or change that found a file broken
    bool grouped = false;   // S5: the adds are a group, synced by commit
    storesettings settings_;
    // What a read of the ISBN index found of ISBNs not in digit form (storenotes.h): how many,
    // and whether the index holds any key only the search of every written form finds (else
    // each look-up of an ISBN is three searches of its keys). The index is read only once a
    // session has looked up enough ISBNs to gain by it (an import), or for the notes: a
    // command that finds one book never reads the whole index. Until then every look-up
    // searches every written form.
    bool writtenforms();
    int32_t notindigits_ = 0;
    bool separated_ = true;
    bool scanned_ = false;         // the index was read for them this session
    bool notedseparated_ = false;  // the session added such a key (noteisbn)
    int32_t isbnlookups_ = 0;      // look-ups of an ISBN before the read
    // The store opened whole: its close seals it (storage/storeseal.h), unless its check
    // found books that share a key, which every start then says again until one is changed.
    bool opened_ = false;
    bool duplicates_ = false;
    // The change counter as this program's last change or look left it, the changes under
    // way in it (nested calls hold the one lock), and the files its view is of (device and
    // inode: a file built again by another program's repair is opened anew).
    storage::changecounter counter_;
    uint64_t seen_ = 0;
    int depth_ = 0;
    std::pair<uint64_t, uint64_t> tableid_, logid_, indexid_[kBookIndexes];
    // Other programs keep the files in step (their sessions are open, the counter is
    // known): an index's key order is trusted, and a check looks at what a crash can touch.
    bool kept_ = false;
    std::vector<std::string> repaired_;
};

// The signals that end the program (TERM, HUP, INT), held while an add or a change is under
// way: they take effect once it is over.
class holdsignals {
  public:
    holdsignals();
    ~holdsignals();
    holdsignals(const holdsignals&) = delete;
    holdsignals& operator=(const holdsignals&) = delete;

  private:
    sigset_t before_;
};

// One change of the store: the writer's lock taken and the view brought up to date (ok; why
// says what kept it from being), and the lock given back by whatever path the change returns.
// The signals that end the program are held meanwhile. Nested, the outermost holds the lock.
struct inchange {
    holdsignals held;
    bookstore& store;
    std::string why;
    bool ok;
    explicit inchange(bookstore& s) : store(s), ok(s.enterchange(&why)) {}
    ~inchange() {
        if (ok) store.leavechange();
    }
    inchange(const inchange&) = delete;
    inchange& operator=(const inchange&) = delete;
};

// The store's files as the check and repair see them: the table, then bookindexes, the
// journal, the transactions table, the settings file TH.INI (one more file the seal binds,
// present or not), and the seal that binds them. The title index's keys are unique to a book
// unless the settings let books share a title (editions): only then are equal titles no
// finding. Without settings given, those of TH.INI as it is now (the defaults where it is
// missing, or damaged, which the programs say apart).
storage::storedesc bookstoredesc(const storesettings& settings);
storage::storedesc bookstoredesc();
// The same store, its seal file a reader's record of a whole check (kCheckedFile): it holds
// while every file is as the reader found it sound.
storage::storedesc bookstorecheckdesc();
