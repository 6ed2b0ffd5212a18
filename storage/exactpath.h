// The tag that asks a table or an index to open its file by the path exactly as given (any
// case, any folder, any extension), instead of forming a PC file name from it.
#pragma once

// The table library's own names (its table and index classes keep the names of their design,
// at global scope).
namespace storage {

// The type of exactpath: dbtable(storage::exactpath, "../data/nc.dbf").
struct exactpath_t {
    // Made only as exactpath.
    explicit exactpath_t() = default;
};
// Opens the file by the path as given.
inline constexpr exactpath_t exactpath{};

}  // namespace storage
