#!/bin/bash
# Fixtures of the cell-value tests (tests/app/cell_values_mysql_test.cpp), made by programs
# nobody here wrote, with the expected values from independent readers. Run by hand:
#   bash tools/make-cell-value-fixtures.sh
#   exponent.xlsx     openpyxl: numbers under exponent formats; expected-exponent.csv is
#                     LibreOffice's CSV export of it "as shown"
#   epoch1904.xlsx    openpyxl: a workbook in the 1904 date system whose first rows hold its first
#                     day and times of it; epoch1904.xls and epoch1904.ods are LibreOffice's
#                     copies; expected-epoch1904-shown.csv is LibreOffice's CSV export of the
#                     xlsx "as shown"
#   notation.xlsx     openpyxl: number texts as text cells, a sheet per case: a decimal comma
#                     with an exponent, a doubled sign, hexadecimal texts ("E5" first)
source "$(dirname "$0")/fixture-setup.sh"
shown() { # file -> the CSV export "as shown" in $WORK/csv
  $LO --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true' --outdir "$WORK/csv" \
    "$1" >/dev/null 2>&1
  check "$WORK/csv/$(basename "${1%.*}").csv"
}

/usr/bin/python3 - "$OUT/exponent.xlsx" <<'PY'
import sys
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "Exp"
ws.append(["id", "value"])
rows = [(2.675, "0.00E+00"), (1.45, "0.0E+0"), (0.285, "0.0E+0"), (-2.675, "0.00E+00"),
        (1.005, "0.00E+00"), (12345.5, "0.000E+00"), (2.5, "0E+00"), (999.95, "0.00E+00"),
        (0.000123456789, "0.00E+00"), (6.02214076e23, "0.00E+00")]
for i, (v, f) in enumerate(rows, 1):
    ws.append([i, v])
    ws.cell(row=i + 1, column=2).number_format = f
wb.save(sys.argv[1])
PY
shown "$OUT/exponent.xlsx"
cp "$WORK/csv/exponent.csv" "$OUT/expected-exponent.csv"

/usr/bin/python3 - "$OUT/epoch1904.xlsx" <<'PY'
import datetime, sys
from openpyxl import Workbook
from openpyxl.utils.datetime import CALENDAR_MAC_1904
D = datetime.datetime
rows = [(D(1904, 1, 1), "yyyy-mm-dd"), (D(1904, 1, 1, 6, 30), "yyyy-mm-dd hh:mm"),
        (D(1904, 1, 1, 18, 0), "m/d/yyyy h:mm"), (D(1904, 1, 2), "d-mmm-yy"), (D(2024, 2, 29), "yyyy-mm-dd")]
wb = Workbook()
wb.epoch = CALENDAR_MAC_1904
ws = wb.active
ws.title = "Dates"
ws.append(["id", "at"])
for i, (v, f) in enumerate(rows, 1):
    ws.append([i, v])
    ws.cell(row=i + 1, column=2).number_format = f
wb.save(sys.argv[1])
PY
for ext in xls ods; do
  $LO --convert-to $ext --outdir "$WORK" "$OUT/epoch1904.xlsx" >/dev/null 2>&1
  check "$WORK/epoch1904.$ext"
  cp "$WORK/epoch1904.$ext" "$OUT/epoch1904.$ext"
done
shown "$OUT/epoch1904.xlsx"
cp "$WORK/csv/epoch1904.csv" "$OUT/expected-epoch1904-shown.csv"
/usr/bin/python3 - "$OUT/notation.xlsx" <<'PY'
import sys
from openpyxl import Workbook
wb = Workbook()
wb.remove(wb.active)
sheets = {"comma": ["1,5E3", "2,5"], "twice": ["--5", "7"], "hex": ["E5", "ABC"]}
for name, texts in sheets.items():
    ws = wb.create_sheet(name)
    ws.append(["id", "v"])
    for i, t in enumerate(texts, 1):
        ws.append([i, t])
wb.save(sys.argv[1])
PY
