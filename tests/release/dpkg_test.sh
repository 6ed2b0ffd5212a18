#!/usr/bin/env bash
# The two packages as they would land on a machine, without changing the machine: each is
# unpacked with dpkg-deb into a root folder of the test's own (the files a dpkg -i would put
# under /, at the same paths below that folder). tomehold from the unpacked usr/bin runs in
# a pseudo-terminal to its main menu and out, man finds its pages there, and the table
# example of libkorva-dev builds against the unpacked usr as a user's program builds
# against /usr (the CMake package finds itself where it lies).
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
command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed"
debs=("$out"/*.deb)
[ -f "${debs[0]}" ] || skip "no package was made (see the test release_deb)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
root="$work/root"
mkdir "$root"
for deb in "${debs[@]}"; do
    dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x $deb failed"
    # Every file the package lists is where it says, below the root.
    while IFS= read -r f; do
        [ -e "$root/$f" ] || [ -L "$root/$f" ] || fail "$(basename "$deb") lists $f, not unpacked"
    done < <(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||; s|/$||' | grep -v '^$')
done

[ -x "$root/usr/bin/tomehold" ] || fail "usr/bin/tomehold is not there"
if command -v man >/dev/null; then
    [ "$(man -M "$root/usr/share/man" -w tomehold)" = "$root/usr/share/man/man1/tomehold.1.gz" ] ||
        fail "man tomehold finds $(man -M "$root/usr/share/man" -w tomehold 2>&1)"
    # The demonstrations' names lead to their shared page.
    [ "$(readlink "$root/usr/share/man/man1/menudemo.1.gz")" = formdemo.1.gz ] ||
        fail "menudemo.1.gz does not lead to formdemo.1.gz"
    man -M "$root/usr/share/man" -w menudemo >/dev/null || fail "man menudemo finds nothing"
fi
KORVA_INSTALLED_TOMEHOLD="$root/usr/bin/tomehold" "$installed_test" --gtest_brief=1 ||
    fail "tomehold from the package's usr/bin did not run to its main menu and out"

# The table example from the package, built on the unpacked usr with nothing else said but
# where that usr is.
cp -r "$root/usr/share/doc/libkorva-dev/examples/dbf2csv" "$work/dbf2csv"
cmake -S "$work/dbf2csv" -B "$work/dbf2csv/build" -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null ||
    fail "the example does not configure on the package's usr"
grep -q "^korva_DIR:PATH=$root/usr/lib/.*cmake/korva\$" "$work/dbf2csv/build/CMakeCache.txt" ||
    fail "the example found another korva: $(grep '^korva_DIR' "$work/dbf2csv/build/CMakeCache.txt")"
cmake --build "$work/dbf2csv/build" >/dev/null || fail "the example does not build on the package's usr"
ctest --test-dir "$work/dbf2csv/build" --output-on-failure >/dev/null || fail "the example's test failed"
echo "unpacked, run from its usr/bin, the example built on its usr"
