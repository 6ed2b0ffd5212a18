#!/usr/bin/env bash
# Installs the two packages with dpkg -i, runs /usr/bin/tomehold in a pseudo-terminal to its
# main menu and out, finds its man page, builds the table example of libkorva-dev against
# /usr as a user would, and removes both packages with dpkg -r, checking that none of their
# files is left. This changes the machine: it runs only as root, and never where a
# tomehold package is installed already.
#   dpkg_test.sh PACKAGE_DIR INSTALLED_TEST    exit 0 good, 1 not, 77 (skipped)
set -euo pipefail
out="$1" installed_test="$2"
skip() {
    echo "skipped: $*"
    exit 77
}
fail() {
    echo "$*"
    exit 1
}
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
command -v dpkg >/dev/null || skip "dpkg is not installed"
debs=("$out"/*.deb)
[ -f "${debs[0]}" ] || skip "no package was made (see the test release_deb)"
for p in tomehold libkorva-dev; do
    if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'installed'; then
        skip "a $p package is installed on this machine already; it is not replaced"
    fi
done

dpkg -i "${debs[@]}" >/dev/null || fail "dpkg -i failed"
installed=yes
work="$(mktemp -d)"
trap 'rm -rf "$work"; [ "$installed" = yes ] && dpkg -r tomehold libkorva-dev >/dev/null 2>&1' EXIT
files="$(dpkg -L tomehold libkorva-dev)"
[ -x /usr/bin/tomehold ] || fail "/usr/bin/tomehold is not there"
if command -v man >/dev/null; then
    [ "$(man -w tomehold)" = /usr/share/man/man1/tomehold.1.gz ] ||
        fail "man tomehold finds $(man -w tomehold 2>&1)"
    # The demonstrations' names lead to their shared page.
    [ "$(man -w menudemo)" = /usr/share/man/man1/formdemo.1.gz ] ||
        fail "man menudemo finds $(man -w menudemo 2>&1)"
fi
KORVA_INSTALLED_TOMEHOLD=/usr/bin/tomehold "$installed_test" --gtest_brief=1 ||
    fail "tomehold from /usr/bin did not run to its main menu and out"

# The table example from the package, built on /usr with nothing else said.
cp -r /usr/share/doc/libkorva-dev/examples/dbf2csv "$work/dbf2csv"
cmake -S "$work/dbf2csv" -B "$work/dbf2csv/build" >/dev/null || fail "the example does not configure on /usr"
grep -q '^korva_DIR:PATH=/usr/lib/cmake/korva$' "$work/dbf2csv/build/CMakeCache.txt" ||
    fail "the example found another korva: $(grep '^korva_DIR' "$work/dbf2csv/build/CMakeCache.txt")"
cmake --build "$work/dbf2csv/build" >/dev/null || fail "the example does not build on /usr"
ctest --test-dir "$work/dbf2csv/build" --output-on-failure >/dev/null || fail "the example's test failed"

dpkg -r tomehold libkorva-dev >/dev/null || fail "dpkg -r failed"
installed=no
left=()
while IFS= read -r f; do
    [ -e "$f" ] && [ ! -d "$f" ] && left+=("$f")
done <<<"$files"
for d in /usr/share/doc/tomehold /usr/share/doc/libkorva-dev /usr/include/korva /usr/lib/cmake/korva; do
    [ -e "$d" ] && left+=("$d")
done
[ ${#left[@]} -eq 0 ] || fail "left behind after dpkg -r: ${left[*]}"
echo "installed, run from /usr/bin, the example built on /usr, removed: nothing left"
