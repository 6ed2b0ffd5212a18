#!/usr/bin/env bash
# Makes the two Debian packages from the build with CPack (tomehold, the programs, and
# libkorva-dev, the library) and checks their control fields and which files each holds.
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
[ ${#debs[@]} -eq 2 ] || fail "not two packages in $out: ${debs[*]}"
programs="$out/tomehold_${version}_$(dpkg --print-architecture).deb"
library="$out/libkorva-dev_${version}_$(dpkg --print-architecture).deb"
for deb in "$programs" "$library"; do
    [ -f "$deb" ] || fail "no package $deb among ${debs[*]}"
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Version)" = "$version" ] || fail "$deb: Version: $(field Version), expected $version"
    [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "$deb: Architecture: $(field Architecture)"
    [[ "$(field Maintainer)" =~ ^Tomehold\ maintainers\ \<.+@.+\>$ ]] || fail "$deb: Maintainer: $(field Maintainer)"
    contents="$(dpkg-deb -c "$deb")"
    if grep -E '^-' <<<"$contents" | grep -vE '^-rw[x-]r-[x-]r-[x-] root/root' | grep -q .; then
        fail "$deb: files not owned by root or not world-readable: $(grep -E '^-' <<<"$contents" | grep -vE '^-rw[x-]r-[x-]r-[x-] root/root')"
    fi
done
field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$programs" Package)" = tomehold ] || fail "Package: $(field "$programs" Package)"
[ "$(field "$library" Package)" = libkorva-dev ] || fail "Package: $(field "$library" Package)"
[ "$(field "$library" Section)" = libdevel ] || fail "libkorva-dev Section: $(field "$library" Section)"
depends="$(field "$programs" Depends)"
for lib in libc6 libstdc++6 libncursesw6; do
    [[ "$depends" == *"$lib "* ]] || fail "Depends lacks $lib (computed by dpkg-shlibdeps): $depends"
done
devdepends="$(field "$library" Depends)"
for dev in libabsl-dev libncurses-dev; do
    [[ "$devdepends" == *"$dev"* ]] || fail "libkorva-dev's Depends lacks $dev: $devdepends"
done

# Each file in the package it belongs to, and in that one only.
has() {
    grep -q " $2\( \|$\)" <<<"$(dpkg-deb -c "$1")"
}
for f in ./usr/bin/tomehold ./usr/bin/thcheck ./usr/bin/thbooks ./usr/bin/menudemo ./usr/bin/listdemo \
    ./usr/share/man/man1/thcheck.1.gz ./usr/share/man/man1/thbooks.1.gz \
    ./usr/share/man/man1/tomehold.1.gz ./usr/share/man/man1/menudemo.1.gz \
    ./usr/share/man/man1/listdemo.1.gz \
    ./usr/share/doc/tomehold/copyright ./usr/share/doc/tomehold/changelog.gz \
    ./usr/share/doc/tomehold/user-guide.md; do
    has "$programs" "$f" || fail "not in tomehold: $f"
    ! has "$library" "$f" || fail "in libkorva-dev too: $f"
done
for f in ./usr/lib/cmake/korva/korva-config.cmake ./usr/include/korva/korva/oio.h \
    ./usr/include/korva/storage/dbtable.h ./usr/include/korva/storage/dbvalue.h \
    ./usr/lib/libkorva.a ./usr/lib/libkorva_storage.a "./usr/lib/$(gcc -print-multiarch)/pkgconfig/korva-storage.pc" \
    ./usr/share/doc/libkorva-dev/copyright ./usr/share/doc/libkorva-dev/changelog.gz \
    ./usr/share/doc/libkorva-dev/programming.md ./usr/share/doc/libkorva-dev/reference/index.html \
    ./usr/share/doc/libkorva-dev/reference/classdbtable.html \
    ./usr/share/doc/libkorva-dev/examples/hello/hello.cpp \
    ./usr/share/doc/libkorva-dev/examples/dbf2csv/dbf2csv.cpp \
    ./usr/share/doc/libkorva-dev/examples/demos/menudemo.cpp \
    ./usr/share/doc/libkorva-dev/examples/demos/listdemo.cpp; do
    has "$library" "$f" || fail "not in libkorva-dev: $f"
    ! has "$programs" "$f" || fail "in tomehold too: $f"
done
echo "$(basename "$programs"): Depends: $depends; $(basename "$library"): Depends: $devdepends"
