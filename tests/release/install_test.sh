#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks what a user finds there, and builds the
# installed examples against it: hello and dbf2csv with CMake and with pkg-config, running
# their tests, dbf2csv on a table another program (python3-dbf) wrote, and the
# demonstrations' sources.
#   install_test.sh BUILD_DIR [SOURCE_DIR]   exit 0 good, 1 not, 77 (skipped) without
#                                 pkg-config, man or /usr/bin/python3 with dbf; with the
#                                 source, dbf2csv also reads every real table of
#                                 tests/storage/tables/
set -euo pipefail
build="$1"
src="${2:-}"
for tool in pkg-config man nm readelf; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (Debian's pkgconf, man-db and binutils)"
        exit 77
    fi
done
if ! /usr/bin/python3 -c 'import dbf' 2>/dev/null; then
    echo "skipped: /usr/bin/python3 with dbf (Debian's python3-dbf) is missing"
    exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() {
    echo "$*"
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null
# The pkg-config files in the multiarch folder, as Debian keeps them.
pcdir="lib/$(gcc -print-multiarch)/pkgconfig"
programs=(tomehold thcheck thbooks formdemo dialogdemo buttondemo manybuttons menudemo listdemo)
docs=share/doc/libkorva-dev
for f in include/korva/korva/oio.h include/korva/platform/host.h \
    include/korva/platform/scripted/scripted_host.h include/korva/platform/cp437.h \
    include/korva/storage/dbtable.h include/korva/storage/keyindex.h \
    include/korva/storage/dbvalue.h include/korva/storage/memofile.h \
    include/korva/storage/statustext.h include/korva/storage/exactpath.h \
    lib/libkorva.a lib/libkorva_platform.a lib/libkorva_terminal.a lib/libkorva_scripted.a \
    lib/libkorva_storage.a \
    lib/cmake/korva/korva-config.cmake lib/cmake/korva/korva-config-version.cmake \
    "$pcdir/korva.pc" "$pcdir/korva-terminal.pc" "$pcdir/korva-scripted.pc" \
    "$pcdir/korva-platform.pc" "$pcdir/korva-storage.pc" \
    share/doc/tomehold/copyright share/doc/tomehold/user-guide.md \
    $docs/copyright $docs/programming.md $docs/reference/index.html \
    $docs/examples/hello/CMakeLists.txt $docs/examples/dbf2csv/CMakeLists.txt \
    $docs/examples/demos/CMakeLists.txt $docs/examples/demos/formdemo.cpp; do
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
for private in include/korva/platform/terminal include/korva/storage/storecheck.h \
    include/korva/tomehold include/platform include/korva/korva/korva; do
    [ ! -e "$prefix/$private" ] || fail "installed, not part of the library's interface: $private"
done

# The example as the package gives it, away from the source tree.
cp -r "$prefix/$docs/examples/hello" "$work/hello"
cmake -S "$work/hello" -B "$work/hello/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
grep -q "^korva_DIR:PATH=$prefix/" "$work/hello/build/CMakeCache.txt" ||
    fail "the example found another korva: $(grep '^korva_DIR' "$work/hello/build/CMakeCache.txt")"
cmake --build "$work/hello/build" -j"$(nproc)" >/dev/null
ctest --test-dir "$work/hello/build" --output-on-failure
[ -x "$work/hello/build/hello" ] || fail "the example's program was not built"

# The same with pkg-config, as docs/programming.md gives it.
export PKG_CONFIG_PATH="$prefix/$pcdir"
cd "$work/hello"
# No -std: the standard comes with the package's flags (g++ 12 would take C++17).
g++ -c hello.cpp main.cpp hello_test.cpp $(pkg-config --cflags korva)
g++ -o hello hello.o main.o $(pkg-config --libs korva-terminal)
g++ -o hello_test hello.o hello_test.o $(pkg-config --libs korva-scripted) -lgtest_main -lgtest
./hello_test --gtest_brief=1

# The table example, with CMake: its test writes a table through the typed calls and lists it.
cp -r "$prefix/$docs/examples/dbf2csv" "$work/dbf2csv"
cmake -S "$work/dbf2csv" -B "$work/dbf2csv/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/dbf2csv/build" -j"$(nproc)" >/dev/null
ctest --test-dir "$work/dbf2csv/build" --output-on-failure
# A program of tables alone links the stand-in for its texts, and no host.
if nm -C "$work/dbf2csv/build/dbf2csv" | grep -q 'make_default_host\|scripted_host\|terminal_host'; then
    fail "dbf2csv links a host: $(nm -C "$work/dbf2csv/build/dbf2csv" | grep 'host' | head -3)"
fi

# thbooks reads and writes the store on the command line: the stand-in's texts, no host, no
# curses.
if nm -C "$prefix/bin/thbooks" | grep -q 'make_default_host\|scripted_host\|terminal_host'; then
    fail "thbooks links a host: $(nm -C "$prefix/bin/thbooks" | grep 'host' | head -3)"
fi
if readelf -d "$prefix/bin/thbooks" | grep -q 'NEEDED.*curses'; then
    fail "thbooks needs curses: $(readelf -d "$prefix/bin/thbooks" | grep NEEDED)"
fi

# The same with pkg-config, as docs/programming.md gives it.
cd "$work/dbf2csv"
g++ -o dbf2csv dbf2csv.cpp $(pkg-config --cflags --libs korva-storage korva-platform)
pkg-config --cflags korva korva-storage korva-platform | grep -q -- '-std=c++20' ||
    fail "the pkg-config files carry no standard: $(pkg-config --cflags korva)"
# The examples' CMake files set no standard: the targets carry it.
! grep -rq CMAKE_CXX_STANDARD "$prefix/$docs/examples" || fail "an example sets the standard itself"

# A table with memos that another program wrote, listed by both builds.
/usr/bin/python3 - "$work/stock.dbf" <<'PY'
import dbf, datetime, sys
t = dbf.Table(sys.argv[1], "TITLE C(20); COPIES N(4,0); PRICE N(7,2); ADDED D; OK L; NOTE M",
              dbf_type="db3", codepage="cp437")
t.open(dbf.READ_WRITE)
t.append(("Gr\u00f6\u00dfe", 3, 12.5, datetime.date(1999, 12, 31), True, "a note, \"quoted\""))
t.append(("gone", 1, 1.0, datetime.date(2000, 1, 1), False, ""))
t.append(("", None, None, None, None, "line one\nline two"))
dbf.delete(t[1])
t.close()
PY
expected='TITLE,COPIES,PRICE,ADDED,OK,NOTE
Größe,3,12.50,1999-12-31,true,"a note, ""quoted"""
,,,,,"line one
line two"'
for program in "$work/dbf2csv/build/dbf2csv" ./dbf2csv; do
    got="$("$program" "$work/stock.dbf")" || fail "$program failed on stock.dbf"
    [ "$got" = "$expected" ] || fail "$program listed stock.dbf as:
$got"
done
[ "$(./dbf2csv -d "$work/stock.dbf" | grep -c '^\*,gone,')" = 1 ] || fail "dbf2csv -d did not list the deleted record"
if ./dbf2csv "$work/none.dbf" 2>"$work/err"; then fail "dbf2csv listed a missing table"; fi
grep -q 'none.dbf: no such file' "$work/err" || fail "dbf2csv's message: $(cat "$work/err")"

# Every real table that other programs wrote (tests/storage/tables/: dBASE III, IV, FoxPro
# and Visual FoxPro, exponent numbers, '*' fields, memos in .dbt and .fpt), listed whole by
# both builds with nothing said on standard error; a value of each kind looked at.
if [ -n "$src" ]; then
    mkdir "$work/tables"
    cp "$src"/tests/storage/tables/*.* "$work/tables/"
    for table in "$work"/tables/*.dbf; do
        for program in "$work/dbf2csv/build/dbf2csv" ./dbf2csv; do
            "$program" "$table" >"$work/out.csv" 2>"$work/err" ||
                fail "$program failed on $(basename "$table"): $(cat "$work/err")"
            [ ! -s "$work/err" ] || fail "$program on $(basename "$table"): $(cat "$work/err")"
        done
    done
    check() {  # table, a text the listing holds
        ./dbf2csv "$work/tables/$1" >"$work/out.csv"
        grep -F -- "$2" "$work/out.csv" >/dev/null || fail "dbf2csv $1 lacks: $2"
    }
    check co45_d90.dbf '0.204,2.875,2,2272,45,045,Greenville'
    check fylk-val.dbf ',1429.48681,'
    check world.dbf 'FJ,Fiji,Oceania,Oceania,Melanesia,Sovereign country,19289.970732976504'
    check dbase_8b.dbf 'One,1.00,1970-01-01,true,'
    check dbase_f5.dbf '1,h,joan-ramon,ivern,pinazo,*77665875,petaquilla,2,3,,1951-01-13,el vendrell'
    check calls.dbf '1,1,1994-11-21 13:35:39,1899-12-30 13:35:38,Buy flavored coffees.,Nancy told me about their blends.'
    check dbase_31.dbf '1,Chai,1,1,10 boxes x 20 bags,18.0000,39,0,10,false'
    check memotest.dbf 'Alice,1987-03-01,Alice memo'
fi

# The demonstrations from their installed sources.
cp -r "$prefix/$docs/examples/demos" "$work/demos"
cmake -S "$work/demos" -B "$work/demos/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/demos/build" -j"$(nproc)" >/dev/null
for demo in formdemo dialogdemo buttondemo manybuttons menudemo listdemo; do
    [ -x "$work/demos/build/$demo" ] || fail "the demonstration $demo was not built"
done
echo "installed into $prefix: ${#programs[@]} programs, the library; the examples built and passed"
