#!/bin/bash
# Makes the fixtures of the whole-import and session-file tests. Run by hand on a machine that
# has Gnumeric, LibreOffice and openpyxl; CI only reads the results in tests/data/source:
#   book-gnumeric.ods   Gnumeric's OpenDocument file of book.xlsx (openpyxl's, written by
#                       tools/make-source-fixtures.sh); LibreOffice's reading of it must give the
#                       texts of expected-Orders.csv, or nothing is written
#   quoted-sheets.xlsx  openpyxl's workbook whose sheet names hold quotes: 'Q1 2020' (with its
#                       apostrophes) and Bob's "best"
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=${WORK:-$(mktemp -d)}
LO="soffice --headless -env:UserInstallation=file://$WORK/lo"
OUT=$ROOT/tests/data/source

ssconvert "$OUT/book.xlsx" "$WORK/book-gnumeric.ods" >/dev/null 2>&1
[ -s "$WORK/book-gnumeric.ods" ] || { echo "conversion failed" >&2; exit 1; }
mkdir -p "$WORK/csv"
$LO --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1' \
  --outdir "$WORK/csv" "$WORK/book-gnumeric.ods" >/dev/null 2>&1
cmp "$WORK/csv/book-gnumeric-Orders.csv" "$OUT/expected-Orders.csv" ||
  { echo "Gnumeric's ods differs from expected-Orders.csv" >&2; exit 1; }
cp "$WORK/book-gnumeric.ods" "$OUT/book-gnumeric.ods"

/usr/bin/python3 - "$OUT/quoted-sheets.xlsx" <<'PY'
import sys
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "'Q1 2020'"
ws.append(["id", "name"])
ws.append([1, "first"])
ws = wb.create_sheet('Bob\'s "best"')
ws.append(["id", "name"])
ws.append([2, "second"])
wb.save(sys.argv[1])
PY
ls -l "$OUT/book-gnumeric.ods" "$OUT/quoted-sheets.xlsx"
