#!/usr/bin/env bash
# lintian on each package: no error. Warnings and notes are printed, not failed.
#   lintian_test.sh PACKAGE_DIR    exit 0 no error, 1 errors, 77 (skipped) without lintian or
#                                  without a package
set -euo pipefail
out="$1"
if ! command -v lintian >/dev/null; then
    echo "skipped: lintian is not installed"
    exit 77
fi
debs=("$out"/*.deb)
if [ ! -f "${debs[0]}" ]; then
    echo "skipped: no package was made (see the test release_deb)"
    exit 77
fi
errors=0
for deb in "${debs[@]}"; do
    report="$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true)"
    [ -z "$report" ] || echo "$report"
    if grep -q '^E: ' <<<"$report"; then
        echo "lintian reports errors in $(basename "$deb")"
        errors=1
    else
        echo "lintian: $(basename "$deb"): no error ($(grep -c '^W: ' <<<"$report" || true) warnings)"
    fi
done
exit $errors
