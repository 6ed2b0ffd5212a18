#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks what a user finds there, and builds the
# installed examples/hello against it, with CMake and with pkg-config, running its test.
#   install_test.sh BUILD_DIR     exit 0 good, 1 not, 77 (skipped) without pkg-config or man
set -euo pipefail
build="$1"
for tool in pkg-config man; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (Debian's pkgconf and man-db)"
        exit 77
    fi
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() {
    echo "$*"
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null
programs=(tomehold thcheck formdemo dialogdemo buttondemo manybuttons menudemo)
for f in include/korva/korva/oio.h include/korva/platform/host.h \
    include/korva/platform/scripted/scripted_host.h \
    lib/libkorva.a lib/libkorva_platform.a lib/libkorva_terminal.a lib/libkorva_scripted.a \
    lib/cmake/korva/korva-config.cmake lib/cmake/korva/korva-config-version.cmake \
    lib/pkgconfig/korva.pc lib/pkgconfig/korva-terminal.pc lib/pkgconfig/korva-scripted.pc \
    share/doc/tomehold/copyright share/doc/tomehold/user-guide.md \
    share/doc/tomehold/programming.md share/doc/tomehold/examples/hello/CMakeLists.txt; do
    [ -e "$prefix/$f" ] || fail "not installed: $f"
done
for p in "${programs[@]}"; do
    [ -x "$prefix/bin/$p" ] || fail "not installed: bin/$p"
    page="$(man -M "$prefix/share/man" -w "$p" 2>/dev/null)" || fail "no man page for $p"
    case "$page" in "$prefix"/*) ;; *) fail "the man page for $p is not the installed one: $page" ;; esac
done
for other in "$prefix"/bin/*; do
    [[ " ${programs[*]} " == *" $(basename "$other") "* ]] || fail "installed, not expected: $other"
done
for private in include/korva/platform/terminal include/korva/storage include/korva/tomehold \
    include/platform include/korva/korva/korva; do
    [ ! -e "$prefix/$private" ] || fail "installed, not part of the library's interface: $private"
done

# The example as the package gives it, away from the source tree.
cp -r "$prefix/share/doc/tomehold/examples/hello" "$work/hello"
cmake -S "$work/hello" -B "$work/hello/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
grep -q "^korva_DIR:PATH=$prefix/" "$work/hello/build/CMakeCache.txt" ||
    fail "the example found another korva: $(grep '^korva_DIR' "$work/hello/build/CMakeCache.txt")"
cmake --build "$work/hello/build" -j"$(nproc)" >/dev/null
ctest --test-dir "$work/hello/build" --output-on-failure
[ -x "$work/hello/build/hello" ] || fail "the example's program was not built"

# The same with pkg-config, as docs/programming.md gives it.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
cd "$work/hello"
g++ -std=c++20 -c hello.cpp main.cpp hello_test.cpp $(pkg-config --cflags korva)
g++ -o hello hello.o main.o $(pkg-config --libs korva-terminal)
g++ -o hello_test hello.o hello_test.o $(pkg-config --libs korva-scripted) -lgtest_main -lgtest
./hello_test --gtest_brief=1
echo "installed into $prefix: ${#programs[@]} programs, the library; the example built and passed"
