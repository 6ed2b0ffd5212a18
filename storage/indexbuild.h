// Building a key index whole from a table: the repair of an index that a crash or a failed
// write left damaged, and of one that is missing beside a table of records. An index holds
// nothing the table does not, so it is rebuilt, never patched.
#pragma once

#include <cstdint>
#include <string>

namespace storage {

// Writes the index of field (from 1) of the table at tablepath, as the index file at
// indexpath with keys of keylen bytes: every live record's field, in record order, each
// inserted as an insertion would have (the key is the field's bytes up to its first zero,
// zero-filled to keylen), so the file is byte for byte the one those insertions would have
// written. The index is built in a new file beside the old one (indexpath + "~", or beside
// the file a link at indexpath leads to, which is replaced there and the link kept), made
// exclusively and never through a link at that name, synced and renamed over it. False,
// with the system's reason in err (0: the table is not usable), when it could not be built;
// the old index is then left as it was. An index that would hold fewer than atleast keys is
// not built either: false with err 0 and keys set to the keys the table gives.
bool buildindex(const char* tablepath, int field, const char* indexpath, uint8_t keylen, int* err,
                int32_t* keys = nullptr, int32_t atleast = 0);

// The name a building index has until it is renamed over its old one.
std::string buildingname(const char* indexpath);

}  // namespace storage
