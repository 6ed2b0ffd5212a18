#!/usr/bin/env bash
# Installs the package with dpkg -i, runs /usr/bin/tomehold in a pseudo-terminal to its main
# menu and out, finds its man page, and removes the package with dpkg -r, checking that none
# of its files is left. This changes the machine: it runs only as root, and never where a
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
if dpkg-query -W -f='${Status}' tomehold 2>/dev/null | grep -q 'installed'; then
    skip "a tomehold package is installed on this machine already; it is not replaced"
fi

dpkg -i "${debs[0]}" >/dev/null || fail "dpkg -i failed"
installed=yes
trap '[ "$installed" = yes ] && dpkg -r tomehold >/dev/null 2>&1' EXIT
files="$(dpkg -L tomehold)"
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

dpkg -r tomehold >/dev/null || fail "dpkg -r failed"
installed=no
left=()
while IFS= read -r f; do
    [ -e "$f" ] && [ ! -d "$f" ] && left+=("$f")
done <<<"$files"
for d in /usr/share/doc/tomehold /usr/include/korva /usr/lib/cmake/korva; do
    [ -e "$d" ] && left+=("$d")
done
[ ${#left[@]} -eq 0 ] || fail "left behind after dpkg -r: ${left[*]}"
echo "installed, run from /usr/bin, removed: nothing left"
