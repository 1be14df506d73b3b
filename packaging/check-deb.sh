#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks a built package as a distribution would take it:
#   check-deb.sh tintscribe_VERSION_ARCH.deb
# lintian --pedantic must report nothing at all (no error, warning, informational or pedantic
# tag that the package does not override with its reason), and every program in usr/bin must be
# hardened (hardening-check, and the instructions -fcf-protection adds; see below). Exits 1 on any finding. A missing tool is named with its package and
# the check is skipped (exit 0), as the tests expect.
set -eu
deb=$1
for tool in lintian:lintian hardening-check:devscripts dpkg-deb:dpkg objdump:binutils; do
    if ! command -v "${tool%%:*}" >/dev/null 2>&1; then
        echo "${tool%%:*} is not installed (package ${tool#*:}): skipped"
        exit 0
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
echo "== lintian --pedantic --display-info $deb"
# lintian warns on standard error when it runs as root, as CI does; that is not a finding.
if ! lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$deb" \
        2>"$work/lintian-stderr"; then
    failed=1
fi
grep -v 'running with root privileges is not recommended' "$work/lintian-stderr" >&2 || true
[ "$failed" -eq 0 ] && echo "no tags"

# hardening-check fails a program on a count that no program built on Debian 12 can pass, so
# it is checked here in its place:
# - Control flow: it looks for the IBT and SHSTK marks in the program's .note.gnu.property. The
#   linker marks a program only when every object in it is marked, and Debian 12's C start files
#   (Scrt1.o, crti.o, crtn.o) are not. What -fcf-protection does to our code can be seen: an
#   endbr64 instruction at the start of each function that may be reached indirectly, hundreds
#   in each program, against the 2 that the start files bring when it is not given.
dpkg-deb -x "$deb" "$work/tree"
echo "== hardening-check --nocfprotection on usr/bin/*"
if ! hardening-check --nocfprotection "$work"/tree/usr/bin/*; then
    failed=1
fi
echo "== control-flow protection (endbr64 instructions) on usr/bin/*"
for program in "$work"/tree/usr/bin/*; do
    count=$(objdump -d "$program" | grep -c endbr64 || true)
    echo "${program#"$work"/tree/}: $count"
    if [ "$count" -lt 20 ]; then
        echo "  too few: built without -fcf-protection" >&2
        failed=1
    fi
done
exit "$failed"
