#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that the package is reproducible: builds it twice from the same commit (HEAD, or the one
# named) with `./dev package`, in two different folders and under two different umasks, and
# compares the two .deb files byte for byte. Every time in the package comes from the commit
# (SOURCE_DATE_EPOCH). Run by hand; it takes two full Release builds.
#   packaging/reproducible.sh [COMMIT]
# Exits 0 when the two packages are identical; otherwise says which files differ (in detail with
# diffoscope, when it is installed) and exits 1.
set -euo pipefail
cd "$(dirname "$0")/.."
commit=$(git rev-parse --verify "${1:-HEAD}^{commit}")
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build() {
    local dir=$1 mask=$2
    mkdir -p "$dir"
    git archive "$commit" | tar -x -C "$dir"
    echo "== building $commit in $dir (umask $mask)"
    (cd "$dir" && umask "$mask" && ./dev package) >"$dir.log" 2>&1 || {
        tail -n 40 "$dir.log" >&2
        echo "the build in $dir failed" >&2
        exit 1
    }
}
build "$work/first" 022
build "$work/second/deeper" 002

first=$(echo "$work"/first/build/package/*.deb)
second=$(echo "$work"/second/deeper/build/package/*.deb)
sha256sum "$first" "$second"
if cmp -s "$first" "$second"; then
    echo "identical: $(basename "$first") is reproducible"
    exit 0
fi
echo "the two packages differ" >&2
if command -v diffoscope >/dev/null; then
    diffoscope "$first" "$second" >&2 || true
else
    for deb in "$first" "$second"; do
        mkdir -p "$deb.x" && dpkg-deb -R "$deb" "$deb.x"
    done
    diff -r "$first.x" "$second.x" >&2 || true
    dpkg-deb -c "$first" >"$work/first.list"
    dpkg-deb -c "$second" >"$work/second.list"
    diff "$work/first.list" "$work/second.list" >&2 || true
fi
exit 1
