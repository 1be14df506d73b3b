#!/bin/sh
# SPDX-License-Identifier: MIT
# Writes NEWS.md as a Debian changelog, the form a native package's changelog.gz takes:
#   debian-changelog.sh NEWS.md VERSION "NAME <EMAIL>" > changelog
# Each "## VERSION — YYYY-MM-DD" section becomes one entry, its paragraphs and "- " items become
# the entry's lines, wrapped within 80 columns. Fails when the newest section is not VERSION, so a
# version is not packaged before NEWS.md says what it changed.
set -eu
news=$1 version=$2 maintainer=$3
LC_ALL=C awk -v version="$version" -v maintainer="$maintainer" -v news="$news" '
function fail(message) {
    printf "%s:%d: %s\n", news, NR, message > "/dev/stderr"
    failed = 1
    exit 1
}
# One paragraph or item as lines of at most 80 columns: "  * " (or "  ") before the first, the
# same width of blanks before the others.
function flush(    n, words, i, line, prefix) {
    if (text == "")
        return
    gsub(/`/, "", text)
    n = split(text, words, " ")
    prefix = item ? "  * " : "  "
    line = prefix
    for (i = 1; i <= n; i++) {
        if (line != prefix && length(line) + 1 + length(words[i]) > 80) {
            print line
            line = item ? "    " : "  "
        }
        line = line (line ~ /[^ ]$/ ? " " : "") words[i]
    }
    print line
    text = ""
}
function close_entry(    command, when) {
    flush()
    if (!open)
        return
    command = "date -u -R -d " date
    if ((command | getline when) <= 0)
        fail("cannot read the date " date)
    close(command)
    printf "\n -- %s  %s\n", maintainer, when
    open = 0
}
/^## / {
    close_entry()
    if (!match($0, /^## [0-9][0-9.]* — [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$/))
        fail("a version heading is \"## VERSION — YYYY-MM-DD\"")
    entry_version = $2
    date = $4
    if (entries == 0 && entry_version != version)
        fail("the newest section is " entry_version ", not this version, " version)
    if (entries > 0)
        print ""
    printf "tintscribe (%s) unstable; urgency=medium\n\n", entry_version
    entries++
    open = 1
    next
}
!open { next }
/^$/ { flush(); next }
/^- / { flush(); item = 1; text = substr($0, 3); next }
/^  / && item && text != "" { sub(/^ +/, ""); text = text " " $0; next }
{
    if (text == "")
        item = 0
    sub(/^ +/, "")
    text = (text == "" ? "" : text " ") $0
}
END {
    if (failed)
        exit 1
    close_entry()
    if (entries == 0) {
        printf "%s: no \"## VERSION — YYYY-MM-DD\" section\n", news > "/dev/stderr"
        exit 1
    }
}
' "$news"
