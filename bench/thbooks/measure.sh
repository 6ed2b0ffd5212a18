#!/usr/bin/env bash
# thbooks's commands timed on a store of a million books, as a shop would run them, output
# into files (not a terminal); then an import of 100,000 books into an empty folder, each
# book stored durably as tomehold stores one.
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
head -100001 "$work/books.csv" >"$work/import.csv"
cd "$work/new"
printf '%-48s ' "import of 100,000 books"
{ time "$bin/thbooks" import "$work/import.csv" >/dev/null; } 2>&1
"$bin/thcheck" . && echo "the imported store checks clean"
