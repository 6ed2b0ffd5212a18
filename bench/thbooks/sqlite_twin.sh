#!/bin/sh
# The SQLite twin of a book store: the books of a CSV file such as `thbooks export` writes
# (its header row naming the ten fields) in a new SQLite database, one table with the ISBN
# and the title each a unique key, as the store's two indexes keep them, in WAL mode
# (durable with synchronous=FULL, SQLite's default). Timed, it is the peer of an import into
# an empty folder: the same rows read, both keys checked and indexed, one sync at the end.
#   sqlite_twin.sh CSV DB
set -eu
[ $# -eq 2 ] || { echo "usage: sqlite_twin.sh CSV DB" >&2; exit 2; }
rm -f "$2" "$2-wal" "$2-shm"
sqlite3 "$2" <<SQL
PRAGMA journal_mode=WAL;
PRAGMA synchronous=FULL;
CREATE TABLE books(isbn TEXT NOT NULL UNIQUE, title TEXT NOT NULL UNIQUE, author TEXT,
                   publisher TEXT, price TEXT, onhand NUMERIC, onorder NUMERIC,
                   reorder NUMERIC, source TEXT, comment TEXT);
.import --csv --skip 1 $1 books
SQL
