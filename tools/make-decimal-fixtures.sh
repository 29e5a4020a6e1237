#!/bin/bash
# Fixtures of the tests of columns shown with fixed decimals (tests/app/decimal_columns_mysql_test.cpp,
# tests/ui/ImportWizard_test.cpp), made by programs nobody here wrote. Run by hand:
#   bash tools/make-decimal-fixtures.sh
#   decimals.xlsx   openpyxl: sheet "Amounts", an id and one column per number format: 0.00,
#                   #,##0.00, 0.000, 0.00%, a currency format with fixed decimals, General, 0,
#                   0.00 and General mixed in one column, and 0.0# (optional decimals)
#   decimals.xls, decimals.ods
#                   LibreOffice's copies of decimals.xlsx: BIFF8 and OpenDocument
#   decimals.csv    LibreOffice's CSV export of decimals.xlsx as shown (a text file: its
#                   columns keep the proposal of texts)
#   expected-decimals.csv
#                   the rows a table proposed from the sheet holds after the import, from
#                   openpyxl's reading of decimals.xlsx: each value rounded half away from zero
#                   to the decimals its format shows (a percentage's value to two more), as
#                   the mariadb client prints an exact decimal; the other columns as it prints
#                   a double or an integer
#                   (checked against decimals.csv, what LibreOffice shows)
#   decimals-stream.xlsx
#                   openpyxl: sheet "Data" (A1:C40, as the streaming tests of
#                   tests/source/ExcelReader_test.cpp want it), an id, an amount under 0.00 and a
#                   General number in each of 39 rows
source "$(dirname "$0")/fixture-setup.sh"

/usr/bin/python3 - "$OUT" <<'PY'
import os, sys
from openpyxl import Workbook

CURRENCY = '"$"#,##0.00_);("$"#,##0.00)'
# column name, number format (None: General; a list: one per row), values
COLUMNS = [
    ("Amount", "0.00", [1234.5, -0.05, 0, 99.99]),
    ("Total", "#,##0.00", [1234567.891, -2500, 3.5, 12]),
    ("Rate", "0.000", [0.125, 1.5, -3.0625, 10]),
    ("Share", "0.00%", [0.1235, 1.5, -0.0005, 0.25]),
    ("Price", CURRENCY, [19.99, -5, 1000, 0.5]),
    ("Plain", None, [1.5, 2.25, 3, 4.125]),
    ("Count", "0", [1, 2, 3, 40]),
    ("Mixed", ["0.00", None, "0.00", "0.00"], [1.5, 2.25, 3.5, 4]),
    ("Optional", "0.0#", [1.5, 2.25, 3, 4.5]),
]
wb = Workbook()
ws = wb.active
ws.title = "Amounts"
ws.append(["Id"] + [c[0] for c in COLUMNS])
for r in range(4):
    ws.append([r + 1] + [c[2][r] for c in COLUMNS])
for j, (_, fmt, _) in enumerate(COLUMNS):
    for r in range(4):
        f = fmt[r] if isinstance(fmt, list) else fmt
        if f:
            ws.cell(row=r + 2, column=j + 2).number_format = f
wb.save(os.path.join(sys.argv[1], "decimals.xlsx"))

wb = Workbook()
ws = wb.active
ws.title = "Data"
ws.append(["Id", "Amount", "Plain"])
for i in range(1, 40):
    ws.append([i, i + 0.5, i + 0.25])
    ws.cell(row=i + 1, column=2).number_format = "0.00"
wb.save(os.path.join(sys.argv[1], "decimals-stream.xlsx"))
PY

# LibreOffice's copies and its export as shown.
$LO --convert-to xls --outdir "$WORK" "$OUT/decimals.xlsx" >/dev/null 2>&1
$LO --convert-to ods --outdir "$WORK" "$OUT/decimals.xlsx" >/dev/null 2>&1
$LO --convert-to csv:"Text - txt - csv (StarCalc)":44,34,76,1,,0,false,true,true --outdir "$WORK" \
  "$OUT/decimals.xlsx" >/dev/null 2>&1
for F in decimals.xls decimals.ods decimals.csv; do check "$WORK/$F"; done
cp "$WORK/decimals.xls" "$WORK/decimals.ods" "$WORK/decimals.csv" "$OUT/"

# The expected rows, from openpyxl's reading of the workbook.
/usr/bin/python3 - "$OUT" "$WORK/decimals.csv" <<'PY'
import csv, os, re, sys
from decimal import Decimal, ROUND_HALF_UP
import openpyxl

ws = openpyxl.load_workbook(os.path.join(sys.argv[1], "decimals.xlsx"))["Amounts"]
rows = list(ws.iter_rows(min_row=2))
columns = list(zip(*rows))

def fixed(fmt):
    """The decimals of the value a fixed-decimal format shows, None for any other."""
    section = fmt.split(";")[0]
    section = re.sub(r'"[^"]*"|_.|\\.', "", section)
    m = re.search(r"0\.(0+)(?![0#?])", section)
    if fmt == "0" or not m or "#" in section.split(".")[-1]:
        return None
    d = len(m.group(1))
    return d + 2 if "%" in section else d

def scale(cells):
    ds = [fixed(c.number_format) for c in cells]
    return None if None in ds else max(ds)

scales = [scale(col) for col in columns]
lines = []
for r, row in enumerate(rows):
    texts = []
    for j, c in enumerate(row):
        v = c.value
        s = scales[j]
        if s is not None:
            texts.append(str(Decimal(repr(v)).quantize(Decimal(1).scaleb(-s), rounding=ROUND_HALF_UP)))
        elif isinstance(v, int) or float(v).is_integer():
            texts.append(str(int(v)))
        else:
            texts.append(repr(v))
    lines.append("|".join(texts))
# What LibreOffice shows is the same number: signs, currency and separators aside, a
# percentage a hundredth of it.
with open(sys.argv[2], newline="") as f:
    shown = list(csv.reader(f))[1:]
for r, line in enumerate(lines):
    for j, want in enumerate(line.split("|")):
        if scales[j] is None:
            continue
        text = shown[r][j].strip().replace("$", "").replace(",", "")
        if text.startswith("("):
            text = "-" + text.strip("()")
        number = Decimal(text.rstrip("%")) / (100 if text.endswith("%") else 1)
        assert number == Decimal(want), (shown[r][j], want)
with open(os.path.join(sys.argv[1], "expected-decimals.csv"), "w") as f:
    f.write("|".join(c.value for c in ws[1]) + "\n" + "\n".join(lines) + "\n")
PY
echo "wrote decimals.xlsx, decimals-stream.xlsx, decimals.xls, decimals.ods, decimals.csv, expected-decimals.csv in $OUT"
