// Several programs writing one store: each change under the writer's lock, the program's view
// of the files (the table's header and length, each index's header and the entries added
// since) brought up to date first with what the others wrote since its last look, as the
// change counter (storage/changecount.h) tells; a change another program left half made (it
// was killed) finished or taken back first, as a start does.
#include <sys/stat.h>

#include <cstring>
#include <random>

#include "storage/changecount.h"
#include "tomehold/store/bookstore.h"

namespace {

// The device and inode now at name; 0, 0 when there is nothing.
std::pair<uint64_t, uint64_t> fileid(const char* name) {
    struct stat st;
    if (stat(name, &st) != 0) return {0, 0};
    return {uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

}  // namespace

// The counter of a store whose file is missing or damaged starts anywhere: another program's
// last look is then never taken for this one's.
uint64_t bookstore::newcount() {
    std::random_device r;
    return (uint64_t(r()) << 24) | 1;
}

void bookstore::notefiles() {
    tableid_ = fileid(kTableFile);
    logid_ = fileid(kLogFile);
    for (int i = 0; i < kBookIndexes; ++i) indexid_[i] = fileid(bookindexes[i].file);
}

// The counter as the open leaves it: at rest, one change further.
void bookstore::startcount(const storage::changecount& found) {
    seen_ = (found.known ? found.begun : newcount()) + 1;
    counter_.open(storage::countpath(kTableFile));
    counter_.write(seen_, seen_);
    notefiles();
}

// The view brought up to date in place: false when a file is not the one open (a repair
// built it again) or not at rest, and the store is to be opened again.
bool bookstore::followfiles() {
    if (fileid(kTableFile) != tableid_ || fileid(kLogFile) != logid_) return false;
    if (!booktable->follow() || (logtable && !logtable->follow())) return false;
    for (int i = 0; i < kBookIndexes; ++i) {
        if (fileid(bookindexes[i].file) != indexid_[i] || !indexes[i]->follow()) return false;
    }
    return true;
}

// The files opened again, as they are, and checked as a start checks them: kept, only what a
// crash can touch (the other programs' changes before the last were whole).
bool bookstore::reopen(bool kept, std::string* why) {
    for (auto& index : indexes) {
        if (index) index->closeunsealed();
    }
    if (booktable) booktable->closeunsealed();
    if (logtable) logtable->closeunsealed();
    closefiles();
    kept_ = kept;
    opening r;
    bool ok = opentable(lookat(kTableFile), r);
    for (int i = 0; ok && i < kBookIndexes; ++i) ok = openindex(i, r);
    ok = ok && openlog(r) && checkandrepair(r);
    for (const std::string& line : r.repaired) repaired_.push_back(line);
    if (!ok) {
        *why = r.text;
        while (!why->empty() && why->back() == '\n') why->pop_back();
        broken = kTableFile;
        return false;
    }
    broken = nullptr;
    scanisbnindex();
    notefiles();
    return true;
}

// Under the writer's lock: what the other programs wrote since this one's last look.
bool bookstore::catchup(std::string* why) {
    const storage::changecount c = counter_.read();
    // Units of this program's journal that a start of another finished (and removed) are
    // no longer this program's to add to.
    struct stat st;
    if (units.units() > 0 && !units.damaged() && stat(kJournalFile, &st) != 0) units.close();
    if (c.atrest() && c.begun == seen_) return true;
    // Another program changed the store: this one's units, if any, were made durable by
    // it (a start finishes a journal of units), and are made so again here, harmlessly.
    if (units.units() > 0 || units.damaged()) {
        std::string ignored;
        checkpoint(&ignored);
        units.close();
    }
    bool ok = c.atrest() && isopen() && followfiles();
    if (!ok) {
        // A change left half made, a file built again, or a counter that says nothing.
        ok = reopen(c.known, why);
    }
    // The change a killed program began is over now, taken back or finished here.
    seen_ = c.known ? c.begun : newcount();
    return ok;
}

bool bookstore::enterchange(std::string* why) {
    if (depth_++ > 0) return true;
    if (!lock.beginchange(kLockWaitMs)) {
        --depth_;
        *why = "another program is reading the books; try again";
        return false;
    }
    if (!catchup(why)) {
        lock.endchange();
        --depth_;
        return false;
    }
    // Begun: a program killed from here on leaves the counter one behind, and the next
    // change of another checks what it may have left.
    counter_.write(seen_ + 1, seen_);
    return true;
}

void bookstore::leavechange() {
    if (depth_ == 0 || --depth_ > 0) return;
    // Units stay in the journal between changes only while no other program has the store
    // open: another's change would find them.
    if ((units.units() > 0 || units.damaged()) && lock.others()) {
        std::string ignored;
        checkpoint(&ignored);
    }
    if (isopen() && broken == nullptr) renewordersif();
    ++seen_;
    counter_.write(seen_, seen_);
    lock.endchange();
}

bool bookstore::refresh() {
    if (!isopen() || depth_ > 0 || !lock.held()) return false;
    const storage::changecount c = counter_.read();
    if (c.atrest() && c.begun == seen_) return false;
    // A short wait: a program waiting on its user looks again a moment later.
    holdsignals held;
    if (!lock.beginchange(kRefreshWaitMs)) return false;
    ++depth_;
    std::string why;
    // A change a killed program left, finished or taken back here, is over: the counter at
    // rest again.
    if (catchup(&why) && !c.atrest()) counter_.write(seen_, seen_);
    --depth_;
    lock.endchange();
    return true;
}

std::vector<std::string> bookstore::takerepaired() {
    std::vector<std::string> out;
    out.swap(repaired_);
    return out;
}
