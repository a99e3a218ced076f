#!/usr/bin/env bash
# Formats the given C++ files, or the files changed against HEAD when none are given; other files
# named (README.md, CMake files) are left alone, since clang-format would reflow them as C++.
set -euo pipefail
cd "$(git rev-parse --show-toplevel)"
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <( { git diff --name-only HEAD; git ls-files --others --exclude-standard; } \
                        | grep -E '\.(h|hpp|cpp|cc)$' | sort -u)
fi
[ ${#files[@]} -eq 0 ] && exit 0
existing=()
for f in "${files[@]}"; do [[ -f $f && $f =~ \.(h|hpp|cpp|cc)$ ]] && existing+=("$f"); done
[ ${#existing[@]} -eq 0 ] && exit 0
clang-format -i "${existing[@]}"
