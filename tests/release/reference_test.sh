#!/usr/bin/env bash
# The reference's settings catch what they promise to: Doxygen with the build's Doxyfile
# passes a header whose public calls are documented, and fails one with an undocumented
# public call and one with a reference that leads nowhere. (The reference itself is part
# of the build, which fails on any warning.)
#   reference_test.sh BUILD_DIR     exit 0 good, 1 not, 77 (skipped) without doxygen
set -euo pipefail
build="$1"
command -v doxygen >/dev/null || { echo "skipped: doxygen is not installed"; exit 77; }
[ -f "$build/packaging/Doxyfile" ] || { echo "skipped: no Doxyfile in $build"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Runs Doxygen on one header written from standard input; its exit status.
doxygen_on() {
    cat >"$work/$1.h"
    { cat "$build/packaging/Doxyfile"
      echo "INPUT = $work/$1.h"
      echo "OUTPUT_DIRECTORY = $work/out-$1"
      echo "STRIP_FROM_PATH = $work"
    } >"$work/$1.Doxyfile"
    doxygen "$work/$1.Doxyfile" >"$work/$1.log" 2>&1
}

fail() {
    echo "$*"
    exit 1
}

doxygen_on documented <<'H' || { cat "$work/documented.log"; fail "a documented header failed"; }
// A counter of things.
class counter {
  public:
    // Adds n things; see total().
    void add(int n);
    int total() const;  // the things added so far
};
H
if doxygen_on undocumented <<'H'; then fail "an undocumented public call passed"; fi
// A counter of things.
class counter {
  public:
    // Adds n things.
    void add(int n);
    int total() const;
};
H
grep -q 'total.*not documented' "$work/undocumented.log" || fail "no word of total(): $(cat "$work/undocumented.log")"
if doxygen_on broken <<'H'; then fail "a broken reference passed"; fi
// A counter of things.
class counter {
  public:
    // Adds n things; see \ref subtotal.
    void add(int n);
};
H
grep -q 'subtotal' "$work/broken.log" || fail "no word of the broken reference: $(cat "$work/broken.log")"
echo "the reference's settings: documented passes; an undocumented call and a broken reference fail"
