// The storage layer's write hook as the tests use it: every write, truncation and sync of
// every data file (and of the file a repair keeps aside), every removal and every sync of a
// folder, recorded in order; and one of the writes, truncations and syncs, chosen by its
// number, failing as a full disk fails it.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/datafile.h"

namespace storagetest {

struct fileop {
    enum kind { write, truncate, sync, remove, syncfolder };
    kind what;
    std::string file;  // the path as the storage layer opened it (of a folder sync: the path
                       // whose folder was synced)
    int64_t at = 0;    // where a write began; the length a truncation left
    std::vector<unsigned char> data;
    bool failed = false;
};

class writelog : public storage::iohook {
  public:
    std::vector<fileop> ops;
    // The operation (counting from 0, writes, truncations and syncs alike) that fails, with
    // ENOSPC and nothing changed; -1 for none.
    int failat = -1;
    // Whether every operation after failat fails too (a disk that stays full).
    bool andafter = false;
    // When set, failat and andafter count the operations on this file alone (a failing
    // device under one file), and the others succeed.
    std::string onlyfile;

    bool onwrite(const std::string& path, int64_t at, const void* data, size_t n) override {
        const auto* p = static_cast<const unsigned char*>(data);
        return take({fileop::write, path, at, {p, p + n}});
    }
    bool ontruncate(const std::string& path, int64_t length) override {
        return take({fileop::truncate, path, length, {}});
    }
    bool onsync(const std::string& path) override { return take({fileop::sync, path, 0, {}}); }
    // A removal and a folder's sync are recorded, and count for no failat.
    bool onremove(const std::string& path) override {
        ops.push_back({fileop::remove, path, 0, {}});
        return true;
    }
    void onsyncfolder(const std::string& path) override {
        ops.push_back({fileop::syncfolder, path, 0, {}});
    }

    // The writes, truncations and syncs of one file, in order.
    std::vector<fileop> of(const std::string& file) const {
        std::vector<fileop> out;
        for (const fileop& op : ops)
            if (op.file == file && op.what <= fileop::sync) out.push_back(op);
        return out;
    }
    // The position in ops of the first operation of this kind on this file at or after
    // `from`; -1 when there is none.
    int find(fileop::kind what, const std::string& file, size_t from = 0) const {
        for (size_t i = from; i < ops.size(); ++i)
            if (ops[i].what == what && ops[i].file == file) return static_cast<int>(i);
        return -1;
    }
    // Whether the file's last operation is a sync that succeeded: everything written to it
    // is on the disk. True for a file never touched.
    bool syncedlast(const std::string& file) const {
        std::vector<fileop> mine = of(file);
        return mine.empty() || (mine.back().what == fileop::sync && !mine.back().failed);
    }

  private:
    bool take(fileop op) {
        const bool counted = onlyfile.empty() || op.file == onlyfile;
        const int n = seen_;
        if (counted) ++seen_;
        op.failed = counted && failat >= 0 && (n == failat || (andafter && n > failat));
        ops.push_back(op);
        if (op.failed) errno = ENOSPC;
        return !op.failed;
    }
    int seen_ = 0;  // the operations counted so far (on onlyfile, when it is named)
};

// Installs a hook for the life of the object.
class hooked {
  public:
    explicit hooked(storage::iohook* h) { storage::setiohook(h); }
    ~hooked() { storage::setiohook(nullptr); }
    hooked(const hooked&) = delete;
    hooked& operator=(const hooked&) = delete;
};

}  // namespace storagetest
