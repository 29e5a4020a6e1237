#!/bin/bash
# Makes the workbook of the folder tests whose first sheet is not named as book.xlsx's: LibreOffice
# reads orders.csv (the Orders rows, ";" separated) saved as Sales.csv and writes it as an
# OpenDocument file, naming its one sheet after the file. Run by hand on a machine that has
# LibreOffice; CI only reads the committed result:
#   first-sheet-sales.ods   one sheet "Sales" holding the rows of book.xlsx's sheet Orders
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=${WORK:-$(mktemp -d)}
OUT=$ROOT/tests/data/source
cp "$OUT/orders.csv" "$WORK/Sales.csv"
# 59 is ";", 34 the quote, 76 UTF-8, 1 the first line.
soffice --headless -env:UserInstallation=file://$WORK/lo --infilter="CSV:59,34,76,1" \
  --convert-to ods --outdir "$WORK" "$WORK/Sales.csv" >/dev/null
# LibreOffice exits 0 even when it wrote nothing.
test -s "$WORK/Sales.ods"
cp "$WORK/Sales.ods" "$OUT/first-sheet-sales.ods"
