// The dBASE IV table with memo fields and its memo file, read (never written) beside the
// dBASE III tables that storage/tablefile.h describes.
#pragma once

#include <cstdint>
#include <string>

#include "storage/datafile.h"
#include "storage/dbvalue.h"

/*
** dBASE IV table with memo fields (version byte 8Bh) and its memo file (.dbt).
**
** The table is laid out as a dBASE III table (storage/tablefile.h): the same 32-byte header,
** 32-byte field descriptors, 0x0D, records led by their flag byte, and 0x1A. Byte 0 is 8Bh
** when the table has memo fields; a dBASE IV table without them has 03h and is a dBASE III
** table here. It adds the field type F (float), whose bytes are written as N's are. A memo
** field (M) holds the number of its text's first block in ten ASCII digits, right-aligned,
** as in dBASE III.
**
** The memo file is a row of blocks numbered from 0; block 0 is its header. Numbers are
** little-endian.
**      0     4  the next free block
**      4     4  reserved
**      8     8  the table's name without its extension
**     16     1  0 (dBASE III keeps its version 03h here)
**     17     3  reserved
**     20     2  the block size in bytes (512 when 0)
**     22   490  reserved
** A text starts at the first byte of its block, behind an 8-byte head:
**      0     4  FFh FFh 08h 00h
**      4     4  the length of the head and the text together
** Its length is told, so the text may hold any byte (1Ah and 1Fh too); the rest of its last
** block is filler (dBASE leaves 1Fh 20h there, or whatever its buffer held).
**
** This library reads such tables and writes none: the table and its memo file are opened
** for reading, and every write is refused with a status that says so
** (dbtable::kStatusFormatReadOnly, storage::dbf::readonly).
*/

namespace storage::dbf {

// Where the memo file's header keeps the block size.
constexpr int kDbase4BlockSizeAt = 20;
// The bytes that begin every text of a dBASE IV memo file.
constexpr unsigned char kDbase4TextMark[4] = {0xFF, 0xFF, 0x08, 0x00};

// The block size the 22 or more header bytes of a dBASE IV memo file give (512 for 0).
int dbase4blocksize(const unsigned char* header);

// The text that starts at block of a dBASE IV memo file of blocks of blocksize bytes, into
// out: ok; memodamaged when the block is outside the file, lacks the mark, or its length
// runs past the file's end; memofailed when a read failed (err then holds errno).
valuestatus readdbase4memo(const datafile& file, int32_t block, int blocksize, std::string* out,
                           int* err);

}  // namespace storage::dbf
