#!/usr/bin/env bash
# Checks C++ sources against the repository's .clang-format.
#   check-format.sh            every tracked source file
#   check-format.sh <rev>      only the files changed since <rev> (and those not yet committed)
# Prints each file that differs and exits 1 when there is any; `clang-format -i <file>` mends one.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='\.(cpp|h|cc|hpp)$'
if [ $# -gt 0 ]; then
  files=$( { git diff --name-only --diff-filter=d "$1" --; git ls-files --others --exclude-standard; } |
    grep -E "$pattern" | grep -v '^build/' | sort -u || true)
else
  files=$(git ls-files | grep -E "$pattern" || true)
fi
[ -n "$files" ] || { echo "no source file to check"; exit 0; }
# clang-format names each file that differs in its warnings (file:line:col: warning: ...).
bad=$(printf '%s\n' "$files" | xargs -P "$(nproc)" -n 40 clang-format --dry-run 2>&1 |
  sed -nE 's/^([^:]+):[0-9]+:[0-9]+: (warning|error):.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  printf '%s\n' "$bad" | sed 's/$/: differs from .clang-format/'
  exit 1
fi
echo "every checked file follows .clang-format"
