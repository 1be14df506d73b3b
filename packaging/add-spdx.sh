#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Puts the line "SPDX-License-Identifier: MIT", in each file's own comment form, at the top of
# every source file the repository tracks that lacks one: C++ sources and headers, CMake files,
# shell scripts (below the #! line), ./dev, .ci/run and the manual pages. Pictures, fixtures and
# other data are left as they are. Running it again changes nothing.
#   packaging/add-spdx.sh          add the line where it is missing, naming each file changed
#   packaging/add-spdx.sh --check  change nothing; list the files without it, exit 1 if any
set -euo pipefail
cd "$(dirname "$0")/.."
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "not a git work tree, or git is not installed (package git): skipped"
    exit 0
fi
check=0
[ "${1:-}" = "--check" ] && check=1

tag="SPDX-License-Identifier: MIT"
missing=0
while IFS= read -r -d '' file; do
    case "$file" in
    *.cpp | *.h) line="// $tag" ;;
    *.1) line=".\\\" $tag" ;;
    *) line="# $tag" ;;
    esac
    [ -f "$file" ] || continue
    if head -n 3 "$file" | grep -q "SPDX-License-Identifier:"; then
        continue
    fi
    missing=1
    echo "$file"
    [ "$check" -eq 1 ] && continue
    if head -n 1 "$file" | grep -q '^#!'; then
        { head -n 1 "$file"; echo "$line"; tail -n +2 "$file"; } >"$file.spdx"
    else
        { echo "$line"; cat "$file"; } >"$file.spdx"
    fi
    chmod --reference="$file" "$file.spdx"
    mv "$file.spdx" "$file"
done < <(git ls-files -z -- '*.cpp' '*.h' '*.sh' '*.cmake' '*CMakeLists.txt' 'man/*.1' \
    dev .ci/run)

if [ "$check" -eq 1 ] && [ "$missing" -eq 1 ]; then
    echo "these files lack the line \"$tag\": run packaging/add-spdx.sh" >&2
    exit 1
fi
exit 0
