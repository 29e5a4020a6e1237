#!/usr/bin/env bash
# Checks that every code folder includes only folders below it:
# platform -> core -> spreadsheet -> session -> source -> database -> ui -> app,
# and that Qt headers are included only in ui/ and the app's wiring (app/AppWiring.cpp), so that
# the command-line run never needs Qt. Prints each include that breaks a rule and exits 1 when
# there is any. One pass over the includes: it runs in well under a second.
set -euo pipefail
cd "$(dirname "$0")/.."
git grep -nE '^\s*#\s*include\s*[<"]' -- 'platform' 'core' 'spreadsheet' 'session' 'source' \
  'database' 'ui' 'app' | awk '
  BEGIN {
    n = split("platform core spreadsheet session source database ui app", order, " ")
    for (i = 1; i <= n; i++) rank[order[i]] = i
    qtAllowed["app/AppWiring.cpp"] = 1
    bad = 0
  }
  {
    # file:line:#include <dir/...> or <QWidget>
    split($0, parts, ":")
    file = parts[1]
    from = file; sub(/\/.*/, "", from)
    inc = $0; sub(/^[^:]*:[^:]*:/, "", inc)
    target = inc
    sub(/^[ \t]*#[ \t]*include[ \t]*[<"]/, "", target)
    sub(/[>"].*$/, "", target)
    if (target ~ /^Q[A-Za-z]*(\/|$)/ && from != "ui" && !(file in qtAllowed)) {
      print file ": " inc "   (Qt outside ui/ and the app wiring)"
      bad = 1
      next
    }
    if (target !~ /\//) next
    to = target; sub(/\/.*/, "", to)
    if (!(to in rank)) next
    if (rank[to] > rank[from]) { print file ": " inc; bad = 1 }
  }
  END {
    if (!bad) print "no include runs upwards, Qt only in ui/ and the app wiring"
    exit bad
  }'
