#!/usr/bin/env bash
# Makes the Debian package from the build with CPack and checks its control fields and
# contents.
#   deb_test.sh BUILD_DIR PACKAGE_DIR VERSION    exit 0 good, 1 not, 77 (skipped) without the
#                                                Debian tools CPack uses (dpkg-dev, file)
set -euo pipefail
build="$1" out="$2" version="$3"
for tool in dpkg-deb dpkg-shlibdeps file; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (Debian's dpkg-dev and file): no package made"
        rm -rf "$out"
        exit 77
    fi
done
fail() {
    echo "$*"
    exit 1
}
rm -rf "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out.log" 2>&1 ||
    { cat "$out.log"; fail "cpack failed"; }
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "not one package in $out: ${debs[*]}"
deb="${debs[0]}"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tomehold ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[[ "$(field Maintainer)" =~ ^Tomehold\ maintainers\ \<.+@.+\>$ ]] || fail "Maintainer: $(field Maintainer)"
depends="$(field Depends)"
for lib in libc6 libstdc++6 libncursesw6; do
    [[ "$depends" == *"$lib "* ]] || fail "Depends lacks $lib (computed by dpkg-shlibdeps): $depends"
done
contents="$(dpkg-deb -c "$deb")"
for f in ./usr/bin/tomehold ./usr/bin/thcheck ./usr/share/man/man1/thcheck.1.gz \
    ./usr/share/man/man1/tomehold.1.gz ./usr/share/man/man1/menudemo.1.gz \
    ./usr/share/doc/tomehold/copyright ./usr/share/doc/tomehold/changelog.gz \
    ./usr/lib/cmake/korva/korva-config.cmake ./usr/include/korva/korva/oio.h; do
    grep -q " $f\( \|$\)" <<<"$contents" || fail "not in the package: $f"
done
if grep -E '^-' <<<"$contents" | grep -vE '^-rw[x-]r-[x-]r-[x-] root/root' | grep -q .; then
    fail "files not owned by root or not world-readable: $(grep -E '^-' <<<"$contents" | grep -vE '^-rw[x-]r-[x-]r-[x-] root/root')"
fi
echo "$(basename "$deb"): Depends: $depends"
