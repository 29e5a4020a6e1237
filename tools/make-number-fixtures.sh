#!/bin/bash
# Fixtures of the number-value tests (tests/app/number_values_mysql_test.cpp), made by programs
# nobody here wrote, with the expected values from independent readers. Run by hand:
#   bash tools/make-number-fixtures.sh
#   numbers.xlsx         openpyxl: sheet "numbers", one row per format x value, the value in the
#                        columns d, m, i and s (for a DOUBLE, a DECIMAL, a BIGINT and a VARCHAR
#                        column) under the format that f names; sheet "whole", fractions for
#                        whole-number columns (u for an INT UNSIGNED, s for a VARCHAR)
#   numbers.xls, numbers.ods
#                        LibreOffice's copies of numbers.xlsx: BIFF8 and OpenDocument
#   numbers-gnumeric.xls, numbers-gnumeric.ods
#                        Gnumeric's copies of numbers.xlsx: BIFF8 and OpenDocument
#   durations.ods        odfpy: time values of OpenDocument cells without a style (t for a TIME
#                        column, s for a VARCHAR), 25:30:00 among them
#   expected-numbers-values.csv, expected-whole-values.csv
#                        id and the numbers a DOUBLE, a DECIMAL(20,4) and a BIGINT column hold of
#                        the value openpyxl reads from numbers.xlsx (xlrd and odfpy read every
#                        copy back to the same values); the whole-number column rounds half away
#                        from zero, as the server rounds a decimal
#   expected-numbers-shown-<file>.csv, expected-whole-shown-<file>.csv
#                        id and s as LibreOffice shows them: its CSV export "as shown" of each
#                        copy
#   expected-durations.csv
#                        id, the TIME value and the text of each duration: odfpy's reading of
#                        the cell's value and of the text the file shows for it (LibreOffice
#                        shows a time cell without a style as its number of days, 1.0625)
source "$(dirname "$0")/fixture-setup.sh"

/usr/bin/python3 - "$OUT" <<'PY'
import sys
from openpyxl import Workbook
PHONE = '[<=9999999]###-####;(###) ###-####'
# Formats that scale, round, decorate or spell their number with literal texts, each with a value.
NUMBERS = [
    (1234567, '#,##0,'), (12345.678, '##0.0E+0'), (1.5, '# ?/?'), (12.5, '0.00" kg"'),
    (1234, '#,##0" pcs"'), (42, '"approx. "0'), (12, '0" h"'), (1.5, '0.0" m"'), (7, '0" d"'),
    (3, '0" yrs"'), (1234567, '0.0,,"M"'), (5551234, PHONE), (2125551234, PHONE),
    (123456789, '000-00-0000'), (5551234, '###-####'), (254.6, 'General'), (1.5, '0'),
    (-0.4, 'General'), (2.675, '0.00'), (0.125, '0%'), (1234.5678, '0.00'),
    (-1234.5, '#,##0.00;(#,##0.00)'), (1234.5, '[$$-409]#,##0.00'), (12345678901, '#,##0'),
    (0.000123, '0.00E+00'), (123.456, '0.0'),
]
# Fractions into a whole-number column, and whole numbers under formats with decimals.
WHOLE = [(1.5, 'General'), (254.6, 'General'), (-0.4, 'General'), (2.5, '0'), (7, '0.00'),
         (3.5, '0'), (12, '#,##0')]

wb = Workbook()
ws = wb.active
ws.title = "numbers"
ws.append(["id", "f", "d", "m", "i", "s"])
for n, (v, f) in enumerate(NUMBERS, 1):
    ws.append([n, f, v, v, v, v])
    for c in range(3, 7):
        ws.cell(row=n + 1, column=c).number_format = f
ws = wb.create_sheet("whole")
ws.append(["id", "u", "s"])
for n, (v, f) in enumerate(WHOLE, 1):
    ws.append([n, v, v])
    for c in (2, 3):
        ws.cell(row=n + 1, column=c).number_format = f
wb.save(sys.argv[1] + "/numbers.xlsx")
PY

PYTHONPATH="$ROOT/tools" /usr/bin/python3 - "$OUT" <<'PY'
import sys
from odf.opendocument import OpenDocumentSpreadsheet
from odf.table import Table, TableRow, TableCell
from odf.text import P
from odf_fixtures import number, row, text
doc = OpenDocumentSpreadsheet()
table = Table(name="durations")
def duration(value, shown):
    # No style: the cell says only that it holds a time.
    c = TableCell(valuetype="time", timevalue=value)
    c.addElement(P(text=shown))
    return c
row(table, text("id"), text("t"), text("s"))
DURATIONS = [("PT25H30M00S", "25:30:00"), ("PT49H00M00S", "49:00:00"), ("PT100H05M00S", "100:05:00"),
             ("PT24H00M00S", "24:00:00")]
for i, (v, shown) in enumerate(DURATIONS, 1):
    row(table, number(i), duration(v, shown), duration(v, shown))
doc.spreadsheet.addElement(table)
doc.save(sys.argv[1] + "/durations.ods")
PY

for spec in "xls:MS Excel 97|numbers.xls" "ods|numbers.ods"; do
  filter=${spec%%|*}
  name=${spec##*|}
  rm -rf "$WORK/conv" && mkdir -p "$WORK/conv"
  $LO --convert-to "$filter" --outdir "$WORK/conv" "$OUT/numbers.xlsx" >/dev/null 2>&1
  check "$WORK/conv/$name"
  cp "$WORK/conv/$name" "$OUT/$name"
done
ssconvert -T Gnumeric_Excel:excel_biff8 "$OUT/numbers.xlsx" "$WORK/numbers-gnumeric.xls" >/dev/null 2>&1
check "$WORK/numbers-gnumeric.xls"
cp "$WORK/numbers-gnumeric.xls" "$OUT/"
ssconvert -T Gnumeric_OpenCalc:odf "$OUT/numbers.xlsx" "$WORK/numbers-gnumeric.ods" >/dev/null 2>&1
check "$WORK/numbers-gnumeric.ods"
cp "$WORK/numbers-gnumeric.ods" "$OUT/"

# The values: openpyxl's reading of numbers.xlsx, as each column type holds it; xlrd and odfpy
# read every copy back to the same values.
/usr/bin/python3 - "$OUT" <<'PY'
import sys, xlrd
from decimal import Decimal, ROUND_HALF_UP
from openpyxl import load_workbook
from odf.opendocument import load
from odf.table import Table, TableRow, TableCell
out = sys.argv[1]

def ods_values(path, sheet, col):
    doc = load(path)
    for t in doc.getElementsByType(Table):
        if t.getAttribute("name") != sheet:
            continue
        values = []
        for r in t.getElementsByType(TableRow)[1:]:
            cells = []
            for c in r.getElementsByType(TableCell):
                cells += [c] * int(c.getAttribute("numbercolumnsrepeated") or 1)
            if len(cells) > col and cells[col].getAttribute("value"):
                values.append(float(cells[col].getAttribute("value")))
        return values

wb = load_workbook(out + "/numbers.xlsx")
for sheet, col, columns in (("numbers", 2, "id,d,m,i"), ("whole", 1, "id,u")):
    values = [r[col].value for r in wb[sheet].iter_rows(min_row=2)]
    for name in ("numbers.xls", "numbers-gnumeric.xls"):
        book = xlrd.open_workbook(out + "/" + name)
        s = book.sheet_by_name(sheet)
        assert [s.cell_value(r, col) for r in range(1, s.nrows)] == values, (name, sheet)
    for name in ("numbers.ods", "numbers-gnumeric.ods"):
        assert ods_values(out + "/" + name, sheet, col) == values, (name, sheet)
    with open(out + "/expected-%s-values.csv" % sheet, "w") as f:
        f.write(columns + "\n")
        for n, v in enumerate(values, 1):
            exact = Decimal(repr(float(v)))
            whole = exact.quantize(Decimal(1), rounding=ROUND_HALF_UP)
            whole = abs(whole) if whole == 0 else whole  # a server has no -0
            if sheet == "numbers":
                f.write("%d,%r,%s,%s\n" % (n, float(v), exact.quantize(Decimal("0.0001"), rounding=ROUND_HALF_UP), whole))
            else:
                f.write("%d,%s\n" % (n, whole))

# The durations as odfpy reads them: the time each cell holds and the text it shows.
doc = load(out + "/durations.ods")
t = doc.getElementsByType(Table)[0]
with open(out + "/expected-durations.csv", "w") as f:
    f.write("id,t,s\n")
    for r in t.getElementsByType(TableRow)[1:]:
        cells = r.getElementsByType(TableCell)
        v = cells[1].getAttribute("timevalue")
        hours, rest = v[2:].split("H")
        minutes, rest = rest.split("M")
        seconds = rest.rstrip("S")
        f.write("%s,%02d:%02d:%02d,%s\n" % (cells[0].getAttribute("value"), int(hours), int(minutes),
                                            int(seconds), str(cells[2])))
PY

# The s columns as LibreOffice shows them, of every copy.
for book in numbers.xlsx numbers.xls numbers.ods numbers-gnumeric.xls numbers-gnumeric.ods; do
  rm -rf "$WORK/csv" && mkdir -p "$WORK/csv"
  $LO --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1' \
    --outdir "$WORK/csv" "$OUT/$book" >/dev/null 2>&1
  base=${book%.*}
  for sheet in numbers whole; do
    check "$WORK/csv/$base-$sheet.csv"
    # id and s: the first and the last field (the format texts hold commas only inside quotes).
    /usr/bin/python3 -c '
import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline="")))
w = csv.writer(sys.stdout, lineterminator="\n")
for r in rows:
    w.writerow([r[0], r[-1]])
' "$WORK/csv/$base-$sheet.csv" > "$OUT/expected-$sheet-shown-$book.csv"
  done
done
echo "written to $OUT"
