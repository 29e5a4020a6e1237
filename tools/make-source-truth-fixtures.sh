#!/bin/bash
# Fixtures of the source-side tests (tests/app/source_truth_mysql_test.cpp), made by programs
# nobody here wrote, with the expected texts from independent readers. Run by hand:
#   bash tools/make-source-truth-fixtures.sh
#   web-lo.xls, web-lo.xlsx  LibreOffice's HTML export of book.xlsx under workbook names (its
#                   first table is the Orders sheet: expected-Orders.csv holds its texts)
#   not-a-book.xlsx 1 KB of bytes that no reader recognises (Python's bytes 0..255)
#   orders-comma.csv, orders-tab.csv, orders-pipe.csv  LibreOffice's CSV export of the Orders
#                   sheet of book.xlsx with ",", TAB and "|" (expected-Orders.csv)
#   orders-bom.csv  Python's csv module: expected-Orders.csv in UTF-8 with a byte-order mark,
#                   every field quoted, ";" between them
#   shown.xlsx      openpyxl: numbers under fixed-decimal formats and General;
#                   expected-shown.csv is LibreOffice's CSV export of it "as shown"
#   row-repeat.ods  odfpy: a header, three rows, then a row repeated 2,000,000 times, past the
#                   format's last row (LibreOffice cuts it at row 1,048,576 as well)
source "$(dirname "$0")/fixture-setup.sh"

$LO --convert-to html --outdir "$WORK/html" "$OUT/book.xlsx" >/dev/null 2>&1
check "$WORK/html/book.html"
cp "$WORK/html/book.html" "$OUT/web-lo.xls"
cp "$WORK/html/book.html" "$OUT/web-lo.xlsx"
/usr/bin/python3 -c "import sys; open(sys.argv[1], 'wb').write(bytes(range(256)) * 4)" "$OUT/not-a-book.xlsx"

for sep in comma:44 tab:9 pipe:124; do
  name=${sep%%:*} code=${sep##*:}
  mkdir -p "$WORK/$name"
  $LO --convert-to "csv:Text - txt - csv (StarCalc):$code,34,76,1,,0,false,true,true" --outdir "$WORK/$name" \
    "$OUT/book.xlsx" >/dev/null 2>&1
  check "$WORK/$name/book.csv"
  cp "$WORK/$name/book.csv" "$OUT/orders-$name.csv"
done

/usr/bin/python3 - "$OUT/expected-Orders.csv" "$OUT/orders-bom.csv" <<'PY'
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8", newline="")))
with open(sys.argv[2], "w", encoding="utf-8-sig", newline="") as f:
    csv.writer(f, delimiter=";", quoting=csv.QUOTE_ALL).writerows(rows)
PY

/usr/bin/python3 - "$OUT/shown.xlsx" <<'PY'
import sys
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "Shown"
ws.append(["id", "value"])
rows = [(99.9995, "0.000"), (2.675, "0.00"), (1.005, "0.00"), (-2.675, "0.00"), (0.125, "0.00"),
        (1234.45, "#,##0.0"), (2.5, "0"), (1234567890123456, "General"), (9007199254740991, "General"),
        (-4503599627370497, "General"), (1e15, "General"), (0.1 + 0.2, "General"), (1 / 3, "General"),
        (123456789.123456789, "General")]
for i, (v, f) in enumerate(rows, 1):
    ws.append([i, v])
    ws.cell(row=i + 1, column=2).number_format = f
wb.save(sys.argv[1])
PY
$LO --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true' --outdir "$WORK/shown" \
  "$OUT/shown.xlsx" >/dev/null 2>&1
check "$WORK/shown/shown.csv"
cp "$WORK/shown/shown.csv" "$OUT/expected-shown.csv"

/usr/bin/python3 - "$OUT/row-repeat.ods" <<'PY'
import sys
from odf.opendocument import OpenDocumentSpreadsheet
from odf.table import Table, TableRow, TableCell
from odf.text import P
doc = OpenDocumentSpreadsheet()
table = Table(name="Data")
def row(values, repeat=None):
    r = TableRow(numberrowsrepeated=repeat) if repeat else TableRow()
    for v in values:
        c = TableCell(valuetype="float", value=v) if isinstance(v, int) else TableCell(valuetype="string")
        c.addElement(P(text=str(v)))
        r.addElement(c)
    table.addElement(r)
row(["id"])
for i in (1, 2, 3):
    row([i])
row([7], repeat=2000000)
doc.spreadsheet.addElement(table)
doc.save(sys.argv[1])
PY
