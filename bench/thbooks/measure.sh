#!/usr/bin/env bash
# thbooks's commands timed on a store of a million books, as a shop would run them, output
# into files (not a terminal); then the writers on it (an edit, a deletion, an import of
# 100,000 new books), and an import of 100,000 books into an empty folder.
#   measure.sh BUILD_DIR
set -euo pipefail
bin="$(cd "$1/bin" && pwd)"
work="$(mktemp -d /tmp/thbooks-measure-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/shop" "$work/new"
"$bin/makestore" 1000000 "$work/shop"
sync
cd "$work/shop"
isbn="$("$bin/thbooks" --csv list --by isbn --from 978 | sed -n 2p | cut -d, -f1)"
TIMEFORMAT='%R s'
run() {
    local what="$1"
    shift
    "$@" >/dev/null 2>&1 || true  # once for the page cache
    printf '%-48s ' "$what"
    { time "$@" >"$work/out" 2>/dev/null || true; } 2>&1
}
run "find ISBN (whole command)" "$bin/thbooks" find "$isbn"
run "find TITLE-PREFIX (whole command)" "$bin/thbooks" find "The Salt of Iron 12345"
run "list --by title" "$bin/thbooks" list --by title
run "list --by title --csv" "$bin/thbooks" --csv list --by title
run "list" "$bin/thbooks" list
run "export" "$bin/thbooks" export
run "export FILE" "$bin/thbooks" export "$work/books.csv"
run "find --any TEXT (no match: every record read)" "$bin/thbooks" find --any "salt of nowhere"
run "report inventory" "$bin/thbooks" report inventory
# The writers on the million books: an edit and a deletion of one book (whole commands,
# each its store's open, check and the change's syncs), and an import of 100,000 new books.
isbn2="$("$bin/thbooks" --csv list --by isbn --from 979 | sed -n 2p | cut -d, -f1)"
timed() {
    local what="$1"
    shift
    printf '%-48s ' "$what"
    { time "$@" >"$work/out" 2>&1 || true; } 2>&1
}
"$bin/thbooks" edit "$isbn" price=1.00 >/dev/null  # once for the page cache
timed "edit ISBN PRICE=... (whole command)" "$bin/thbooks" edit "$isbn" price=2.00
timed "edit ISBN TITLE=... (both indexes move it)" "$bin/thbooks" edit "$isbn" title="Renamed Book"
timed "delete ISBN (whole command)" "$bin/thbooks" delete "$isbn2"
timed "edit ISBN PRICE=... (after the deletion)" "$bin/thbooks" edit "$isbn" price=3.00
{
    echo "ISBN,TITLE,AUTHOR,PRICE,ONHAND"
    seq 100000 | awk '{ printf "X%09d,Imported title %d,Supplier,%d.95,%d\n", $1, $1, $1 % 90, $1 % 7 }'
} >"$work/new.csv"
timed "import of 100,000 books into the 1M" "$bin/thbooks" import "$work/new.csv"
cat "$work/out"
timed "thcheck of the 1,100,000 books" "$bin/thcheck" .
cat "$work/out"
head -100001 "$work/books.csv" >"$work/import.csv"
cd "$work/new"
printf '%-48s ' "import of 100,000 books (empty folder)"
{ time "$bin/thbooks" import "$work/import.csv" >/dev/null; } 2>&1
"$bin/thcheck" . && echo "the imported store checks clean"
