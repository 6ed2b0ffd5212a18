// The kinds of table file this library reads, told by the header's version byte, and what
// each kind means for reading and writing: which memo file sits beside the table, whether
// the library writes the kind. The formats themselves: storage/tablefile.h (dBASE III, the
// one this library writes), storage/dbase4.h (dBASE IV), storage/foxpro.h (FoxPro and
// Visual FoxPro).
#pragma once

#include <cstdint>

namespace storage::dbf {

//@{
// Version bytes: dBASE III without and with memo fields, dBASE IV with memo fields,
// FoxPro 2 with memo fields, Visual FoxPro, Visual FoxPro with an autoincrementing field.
constexpr unsigned char kVersionDbase3 = 0x03, kVersionDbase3Memo = 0x83, kVersionDbase4Memo = 0x8B,
                        kVersionFoxPro2Memo = 0xF5, kVersionVisualFoxPro = 0x30,
                        kVersionVisualFoxProAuto = 0x31;
//@}

// A kind of table file, by its version byte.
enum class tableformat {
    dbase3,        // 03h: dBASE III, also dBASE IV and FoxBASE+ without memo fields
    dbase3memo,    // 83h: dBASE III with memo fields (.dbt)
    dbase4memo,    // 8Bh: dBASE IV with memo fields (.dbt of dBASE IV)
    foxpro2memo,   // F5h: FoxPro 2 with memo fields (.fpt)
    visualfoxpro,  // 30h and 31h: Visual FoxPro (.fpt)
    unknown,       // any other version byte
};

// The memo files beside a table, by their layout.
enum class memoformat {
    dbase3,  // .dbt: texts ended by 1Ah in 512-byte blocks (storage/memofile.h)
    dbase4,  // .dbt: texts of a told length in blocks of the header's size (storage/dbase4.h)
    foxpro,  // .fpt: typed blocks of the header's size, big-endian (storage/foxpro.h)
};

// The kind of a table whose version byte is version.
tableformat formatof(uint8_t version);
// The kind's name for messages ("dBASE IV", "Visual FoxPro", ...).
const char* formatname(tableformat f);
// Whether this library writes tables of the kind (dBASE III, with or without memo fields);
// it reads the others and refuses every write to them.
bool writesformat(tableformat f);
// Whether the library reads the records of the kind (every kind but unknown).
bool readsformat(tableformat f);
// The memo file of a table of the kind.
memoformat memoformatof(tableformat f);
// Whether the kind is Visual FoxPro's, whose tables have the field types I, B, Y, T, binary
// memo numbers and null flags (storage/foxpro.h).
inline bool isvisualfoxpro(tableformat f) {
    return f == tableformat::visualfoxpro;
}

}  // namespace storage::dbf
