#!/usr/bin/env bash
# Checks that every code folder includes only folders below it:
# platform/rtl -> platform/encoding -> platform/format -> platform/xml -> platform/zip ->
# platform/http -> platform/ssh -> platform/db -> core -> spreadsheet -> session -> source ->
# database -> ui -> app,
# and that Qt headers are included only in ui/ and the app's wiring (app/AppWiring.cpp), so that
# the command-line run never needs Qt. A platform/ folder that is not in this order is named too,
# so that a new one gets its place. Files not yet added to git count as much as committed ones:
# the check is meant for the code as it is about to be committed. Prints each include that breaks
# a rule and exits 1 when there is any. One pass over the includes: it runs in well under a
# second.
set -euo pipefail
cd "$(dirname "$0")/.."
folders=(platform core spreadsheet session source database ui app)
pattern='^\s*#\s*include\s*[<"]'
includes() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # --untracked: the working tree's new files too (those .gitignore names excepted).
    git grep --untracked -nE "$pattern" -- "${folders[@]}"
  else
    grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' "$pattern" \
      "${folders[@]}" 2>/dev/null
  fi
}
includes | awk '
  BEGIN {
    n = split("platform/rtl platform/encoding platform/format platform/xml platform/zip " \
              "platform/http platform/ssh platform/db core spreadsheet session source database ui app",
              order, " ")
    for (i = 1; i <= n; i++) rank[order[i]] = i
    qtAllowed["app/AppWiring.cpp"] = 1
    bad = 0
  }
  # The layer of a path: its first folder, or its first two under platform/.
  function layer(path,   l) {
    l = path
    if (l ~ /^platform\//) {
      sub(/^platform\//, "", l)
      if (l !~ /\//) return "platform"
      sub(/\/.*/, "", l)
      return "platform/" l
    }
    sub(/\/.*/, "", l)
    return l
  }
  {
    # file:line:#include <dir/...> or <QWidget>
    split($0, parts, ":")
    file = parts[1]
    from = layer(file)
    inc = $0; sub(/^[^:]*:[^:]*:/, "", inc)
    if (!(from in rank)) {
      if (!(from in unknown)) print file ": " from " has no place in the layer order (tools/check-layers.sh)"
      unknown[from] = 1
      bad = 1
      next
    }
    target = inc
    sub(/^[ \t]*#[ \t]*include[ \t]*[<"]/, "", target)
    sub(/[>"].*$/, "", target)
    if (target ~ /^Q[A-Za-z]*(\/|$)/ && from != "ui" && !(file in qtAllowed)) {
      print file ": " inc "   (Qt outside ui/ and the app wiring)"
      bad = 1
      next
    }
    if (target !~ /\//) next
    to = layer(target)
    if (!(to in rank)) {
      if (to ~ /^platform/) { print file ": " inc "   (" to " has no place in the layer order)"; bad = 1 }
      next
    }
    if (rank[to] > rank[from]) { print file ": " inc; bad = 1 }
  }
  END {
    if (!bad) print "no include runs upwards, Qt only in ui/ and the app wiring"
    exit bad
  }'
