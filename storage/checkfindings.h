// The findings of a store's check as they are collected, and the words they are told in:
// shared by the table's and the indexes' checks and by the repair (storage/storecheck.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "storage/storedesc.h"

namespace storage::check {

using kind = finding::kind;

// Findings of one kind beyond this many are summed up in one more line.
constexpr int kShownPerKind = 20;

// fmt with up to three numbers, as snprintf writes them ("%lld").
std::string format(const char* fmt, long long a = 0, long long b = 0, long long c = 0);
// The last name of a path.
std::string basename(const std::string& path);
// A key as a finding quotes it: "ISBN", without the spaces that pad it.
std::string keytext(const char* key, size_t keylen);

// Collects findings, at most kShownPerKind of each kind and file, then one line that says
// how many more there were.
class findings {
  public:
    void add(kind k, const std::string& file, int64_t where, std::string text);
    // The findings in the order found, each summing-up line right after the last line of
    // its kind.
    std::vector<finding> take();
    // Whether one more finding of this kind on this file would be shown.
    bool shows(kind k, const std::string& file) const;
    // Whether any finding names the file.
    bool any(const std::string& file) const;

  private:
    std::vector<finding> list_;
    std::map<std::pair<int, std::string>, int> seen_;
};

}  // namespace storage::check
