// The small files the order, take-back and repair tests work on: a table of CODE C(6) and
// NAME C(12) as T.DBF, and an index "ix" of two-byte keys.
#pragma once

#include <string>
#include <vector>

#include "storage/dbtable.h"
#include "storage/keyindex.h"

namespace storagetest {

inline std::string pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}
inline std::string code(int i) {
    return pad("c" + std::to_string(i), 6);
}
inline std::string name(int i) {
    return pad("n" + std::to_string(i), 12);
}

// T.DBF with the fields CODE C(6) and NAME C(12), holding record i = code(i) + name(i) for
// i from 0 to n - 1.
inline void makecodetable(int n) {
    {
        dbtable t("t", 0, 8192);
        t.create();
        t.addfield("CODE", 'C', 6, 0, 0);
        t.addfield("NAME", 'C', 12, 0, 0);
    }
    dbtable t("t", 0, 8192);
    for (int i = 0; i < n; ++i) t.appendrec((code(i) + name(i)).c_str());
}

// The index "ix" of two-byte keys, inserted in order with record numbers 0, 1, ...
inline void makeindex(const std::vector<std::string>& keys) {
    keyindex k("ix", 2);
    k.create();
    for (size_t i = 0; i < keys.size(); ++i) k.insert(keys[i].c_str(), static_cast<int32_t>(i));
}

}  // namespace storagetest
