#!/usr/bin/env bash
# thbooks, thcheck and tomehold measured as a shop runs them, on stocked stores (every field
# of every book filled) of 100,000, 1,000,000 and 3,000,000 books, each job beside sqlite3
# doing the same job on the same books in the same run, warm and cold, with the table of
# medians and ratios at the end (bench/thbooks/peer_measure.cpp says how).
#   measure.sh BUILD_DIR [SIZES [ARGS...]]   (SIZES: 100000,1000000,3000000; ARGS: thbooks_peer's)
# The stores take minutes to make at 3M: with THBOOKS_MEASURE_DIR set to a folder (made when
# missing), they are kept there for the next run; without it they are made in a new
# temporary folder and removed at the end.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: measure.sh BUILD_DIR [SIZES [ARGS...]]" >&2; exit 2; }
bin="$(cd "$1/bin" && pwd)"
sizes="${2:-100000,1000000,3000000}"
shift $(($# < 2 ? $# : 2))
work=()
if [ -n "${THBOOKS_MEASURE_DIR:-}" ]; then
    mkdir -p "$THBOOKS_MEASURE_DIR"
    work=(--work "$THBOOKS_MEASURE_DIR")
fi
command -v sqlite3 >/dev/null || echo "sqlite3 is missing (apt-get install sqlite3): thbooks is measured alone"
exec "$bin/thbooks_peer" "${work[@]}" --sizes "$sizes" "$@"
