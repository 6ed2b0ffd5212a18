#!/usr/bin/env bash
# The reference's settings catch what they promise to: Doxygen with the build's Doxyfile
# passes a header whose public calls are documented, and fails one with an undocumented
# public call and one with a reference that leads nowhere; the check after it
# (packaging/reference_check.py) passes the documented header and fails one whose
# description holds no word and one whose description was meant for something else, and
# given a main page, fails a name at global scope that its list does not name and a listed
# name that is not there. Headers that open one namespace each keep their leading comments
# to themselves: the namespace has the one description written for it. (The reference
# itself is part of the build, which fails on any of them.)
#   reference_test.sh BUILD_DIR     exit 0 good, 1 not, 77 (skipped) without doxygen
set -euo pipefail
build="$1"
command -v doxygen >/dev/null || { echo "skipped: doxygen is not installed"; exit 77; }
[ -f "$build/packaging/Doxyfile" ] || { echo "skipped: no Doxyfile in $build"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Runs Doxygen on one header written from standard input; its exit status. A second
# argument "raw" reads the header as it is, without the comment filter.
doxygen_on() {
    cat >"$work/$1.h"
    { cat "$build/packaging/Doxyfile"
      echo "INPUT = $work/$1.h"
      echo "USE_MDFILE_AS_MAINPAGE ="
      echo "OUTPUT_DIRECTORY = $work/out-$1"
      echo "STRIP_FROM_PATH = $work"
      [ "${2:-}" != raw ] || echo "INPUT_FILTER ="
    } >"$work/$1.Doxyfile"
    doxygen "$work/$1.Doxyfile" >"$work/$1.log" 2>&1
}
check="$(dirname "$0")/../../packaging/reference_check.py"
# The check on the XML of a header Doxygen took (with a main page, if given); its exit
# status, its words in NAME.check.
check_on() {
    /usr/bin/python3 "$check" "$work/out-$1/xml" ${2:+"$2"} >"$work/$1.check" 2>&1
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
check_on documented || fail "the check failed a documented header: $(cat "$work/documented.check")"

doxygen_on wordless <<'H' || fail "Doxygen failed on a header of comments without words: $(cat "$work/wordless.log")"
// A counter of things.
class counter {
  public:
    // ...
    void add(int n);
};
H
if check_on wordless; then fail "a description without a word passed the check"; fi
grep -q 'counter::add: no description' "$work/wordless.check" || fail "no word of add(): $(cat "$work/wordless.check")"

# A trailing comment after a closing brace, which Doxygen gives to what follows.
doxygen_on misattached raw <<'H' || fail "Doxygen failed on the misattached header: $(cat "$work/misattached.log")"
/// Codes.
namespace codes {
inline constexpr int first = 0;  ///< the first code
}  ///< namespace codes

/// A counter of things.
class counter {
  public:
    /// Adds n things.
    void add(int n);
};
H
if check_on misattached; then fail "a misattached description passed the check"; fi
grep -q 'class counter: a description meant for something else' "$work/misattached.check" ||
    fail "no word of counter: $(cat "$work/misattached.check")"
# The names at global scope against the main page's list of them.
doxygen_on globals <<'H' || fail "Doxygen failed on the header of global names: $(cat "$work/globals.log")"
// A counter of things.
class counter {
  public:
    // Adds n things.
    void add(int n);
};
// The counters made so far.
extern int counters;
// The library's own names.
namespace lib {
// A helper of the library's own.
int helper();
}  // namespace lib
H
list() {
    printf '# Main\n\nText.\n\n## Names at global scope\n\n| what | names |\n|---|---|\n'
    printf '| all | %s |\n\n## Next\n\nMore text.\n' "$1"
}
list '`counter` `counters` `lib`' >"$work/globals-good.md"
check_on globals "$work/globals-good.md" || fail "a true list of global names failed: $(cat "$work/globals.check")"
list '`counter` `lib` `helper`' >"$work/globals-bad.md"
if check_on globals "$work/globals-bad.md"; then fail "a list of global names that is not true passed"; fi
grep -q 'counters: at global scope, not on' "$work/globals.check" &&
    grep -q "helper: on the main page's list, not at global scope" "$work/globals.check" ||
    fail "no word of counters and helper: $(cat "$work/globals.check")"

# Two headers that open one namespace, each with a leading comment: the namespace keeps the
# description before its one described opening, and each header its own comment.
printf '// First header, all about apples.\n#pragma once\n\n#include <cstdint>\n\n// The names of the fruit library.\nnamespace fruit {\n// An apple.\nstruct apple {};\n}  // namespace fruit\n' >"$work/apple.h"
printf '// Second header, all about pears.\n#pragma once\n\n/*\n** A block comment.\n*/\nnamespace fruit {\n// A pear.\nstruct pear {};\n}  // namespace fruit\n' >"$work/pear.h"
{ cat "$build/packaging/Doxyfile"
  echo "INPUT = $work/apple.h $work/pear.h"
  echo "USE_MDFILE_AS_MAINPAGE ="
  echo "OUTPUT_DIRECTORY = $work/out-fruit"
  echo "STRIP_FROM_PATH = $work"
} >"$work/fruit.Doxyfile"
doxygen "$work/fruit.Doxyfile" >"$work/fruit.log" 2>&1 || fail "Doxygen failed on the fruit headers: $(cat "$work/fruit.log")"
ns="$work/out-fruit/xml/namespacefruit.xml"
grep -q 'The names of the fruit library' "$ns" || fail "the namespace lost its description"
if grep -q 'apples\|pears' "$ns"; then fail "the namespace gathered the headers' leading comments"; fi
grep -q 'all about apples' "$work/out-fruit/xml/apple_8h.xml" || fail "the first header lost its comment"
grep -q 'all about pears' "$work/out-fruit/xml/pear_8h.xml" || fail "the second header lost its comment"

echo "the reference's settings: documented passes; an undocumented call, a broken reference, a wordless and a misattached description fail; the list of global names is held to the headers; a namespace keeps the headers' leading comments out"
