// The check both of the store's tables make of their field descriptors: the fields a table
// of the store must have, in order, each by its name and width (the record's bytes are read
// at the offsets those give).
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>

#include "storage/dbtable.h"

// Whether table's descriptors differ from want[0..count); when they do, why names the first
// field that differs. The caller has checked the number of fields.
template <class Field>
bool fieldsdiffer(dbtable& table, const Field* want, int count, char* why, size_t n) {
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<char[]> name(table.fieldname(int16_t(i + 1)));
        const int width = table.fieldlen(int16_t(i + 1));
        if (name && std::strcmp(name.get(), want[i].name) == 0 && width == want[i].width) continue;
        std::snprintf(why, n, "field %d is %s (%d bytes), expected %s (%d bytes)", i + 1,
                      name ? name.get() : "missing", width, want[i].name, int(want[i].width));
        return true;
    }
    return false;
}
