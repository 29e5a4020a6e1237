#!/usr/bin/env bash
# Checks that every code folder includes only folders below it:
# platform -> core -> spreadsheet -> session -> source -> database -> ui -> app.
# Prints each include that runs upwards and exits 1 when there is any.
set -euo pipefail
cd "$(dirname "$0")/.."
rank() {
  case "$1" in
    platform) echo 0 ;; core) echo 1 ;; spreadsheet) echo 2 ;; session) echo 3 ;;
    source) echo 4 ;; database) echo 5 ;; ui) echo 6 ;; app) echo 7 ;; *) echo -1 ;;
  esac
}
bad=0
while IFS=: read -r file _ inc; do
  from=${file%%/*}
  to=$(sed -E 's/.*#include [<"]([a-z]+)\/.*/\1/' <<<"$inc")
  rf=$(rank "$from"); rt=$(rank "$to")
  [ "$rf" -lt 0 ] || [ "$rt" -lt 0 ] && continue
  if [ "$rt" -gt "$rf" ]; then echo "$file: $inc"; bad=1; fi
done < <(git grep -nE '^\s*#\s*include [<"][a-z]+/' -- 'platform' 'core' 'spreadsheet' 'session' 'source' 'database' 'ui' 'app')
if [ "$bad" = 0 ]; then echo "no include runs upwards"; fi
exit "$bad"
