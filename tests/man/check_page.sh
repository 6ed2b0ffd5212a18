#!/usr/bin/env bash
# Checks one man page: groff and man read it without a single warning, and man-db's whatis
# parser finds each NAME given in the page's NAME section.
#   check_page.sh PAGE NAME...    exit 0 good, 1 not, 77 (skipped) without groff or man-db
set -uo pipefail
page="$1"
shift
for tool in groff man lexgrog; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (Debian's groff-base and man-db)"
        exit 77
    fi
done

status=0
warnings="$(groff -man -ww -z "$page" 2>&1)"
if [ -n "$warnings" ]; then
    echo "groff: $warnings"
    status=1
fi
warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)"
if [ -n "$warnings" ]; then
    echo "man: $warnings"
    status=1
fi
whatis="$(lexgrog "$page" 2>&1)" || { echo "lexgrog: no NAME line: $whatis"; status=1; }
for name in "$@"; do
    if ! grep -q "\"$name - " <<<"$whatis"; then
        echo "$page: its NAME line does not name $name: $whatis"
        status=1
    fi
done
exit "$status"
