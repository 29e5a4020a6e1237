#!/bin/bash
# Workbooks whose values no column may store changed, written by programs nobody here wrote
# into tests/data/source (run by hand; CI only reads the results):
#   zoned-fractions.csv Python's csv module: date-time texts with zones, one case per file
#   zoned-spaced.csv    (ids in the first column, each text twice, for a TIMESTAMP and a
#   zoned-unread.csv    DATETIME column): "fractions" mixes "Z", "+02:00", "-05:00" (past
#                       midnight in UTC) and "...30.250+02:00"; "spaced" a plain
#                       "2023-06-15 10:20:30" (a blank, no zone) with "Z" and "+02:00" ones;
#                       "unread" a zone in a layout that the list of formats has not
#                       ("15/06/2023 10:20:30 +02:00") and a zoned day that never was
#                       ("2023-02-30T10:20:30+02:00") among readable ones.
#   zoned-texts.xlsx    openpyxl: the "fractions" and "spaced" texts as text cells, one sheet each.
#   nonfinite.xls       LibreOffice's copies of xlwt's workbook whose NUMBER records hold +INF,
#   nonfinite.xlsx      -INF and NaN (sheet S: id, v, t, d; the value of v again in t, and INF in
#   nonfinite.ods       the date column d of row 5 and in the text column t of row 7);
#   nonfinite.csv       LibreOffice writes <v>INF</v>, office:value="INF" and, in its CSV and
#   nonfinite.html      HTML exports, the texts it shows: INF, -INF, NaN.
#   leapday.xls         xlwt and openpyxl: the serials 59, 60 (Excel's 29 February 1900) and 61
#   leapday.xlsx        in cells formatted yyyy-mm-dd (sheet S: id, d, t, the serial in d and t).
# The script checks what independent readers make of them: xlrd reads the infinities and NaN
# (and Python's float() the numbers of the xlsx), LibreOffice's CSV export shows INF, -INF and NaN, and openpyxl reads serial 59 as
# 28 February and 61 as 1 March 1900 (xlrd refuses the serials before 61 as ambiguous; no
# reader here shows serial 60 as Excel does, 29 February 1900).
source "$(dirname "$0")/fixture-setup.sh"

/usr/bin/python3 - "$OUT" "$WORK" <<'PY'
import csv
import math
import os
import sys

import xlrd
import xlwt
from openpyxl import Workbook, load_workbook

out, work = sys.argv[1], sys.argv[2]

zoned = {
    "fractions": ["2023-06-15T10:20:30Z", "2023-06-15T10:20:30+02:00", "2023-06-15T23:59:30-05:00",
                  "2023-06-15T10:20:30.250+02:00"],
    "spaced": ["2023-06-15 10:20:30", "2023-06-15T10:20:30Z", "2023-06-15T10:20:30+02:00"],
    "unread": ["2023-06-15T10:20:30+02:00", "15/06/2023 10:20:30 +02:00", "2023-02-30T10:20:30+02:00",
               "2023-06-15T23:59:30-05:00"],
}
for name, texts in zoned.items():
    path = os.path.join(out, "zoned-%s.csv" % name)
    with open(path, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["id", "ts", "dt"])
        for i, t in enumerate(texts, 1):
            w.writerow([i, t, t])
    with open(path, newline="") as f:
        assert [r[1] for r in list(csv.reader(f))[1:]] == texts, path
wb = Workbook()
wb.remove(wb.active)
for name in ("fractions", "spaced"):
    ws = wb.create_sheet(name)
    ws.append(["id", "ts", "dt"])
    for i, t in enumerate(zoned[name], 1):
        ws.append([i, t, t])
path = os.path.join(out, "zoned-texts.xlsx")
wb.save(path)
back = load_workbook(path)
for name in ("fractions", "spaced"):
    assert [r[1] for r in back[name].iter_rows(min_row=2, values_only=True)] == zoned[name], name

# Not finite numbers: xlwt writes them into NUMBER records as they are.
inf, nan = float("inf"), float("nan")
rows = [[1, inf, inf, None], [2, -inf, -inf, None], [3, nan, nan, None], [4, 10.0, 10.0, inf],
        [5, 2.5, 2.5, None], [6, 1.0, inf, None]]
book = xlwt.Workbook()
sheet = book.add_sheet("S")
for c, h in enumerate(["id", "v", "t", "d"]):
    sheet.write(0, c, h)
for r, row in enumerate(rows, 1):
    for c, v in enumerate(row):
        if v is not None:
            sheet.write(r, c, v)
book.save(os.path.join(work, "nonfinite.xls"))

# Excel's serial 60 beside its neighbours, formatted as dates.
serials = [59, 60, 61]
book = xlwt.Workbook()
sheet = book.add_sheet("S")
style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
for c, h in enumerate(["id", "d", "t"]):
    sheet.write(0, c, h)
for r, s in enumerate(serials, 1):
    sheet.write(r, 0, r)
    sheet.write(r, 1, s, style)
    sheet.write(r, 2, s, style)
book.save(os.path.join(out, "leapday.xls"))
wb = Workbook()
ws = wb.active
ws.title = "S"
ws.append(["id", "d", "t"])
for r, s in enumerate(serials, 1):
    ws.append([r, s, s])
    for c in ("B", "C"):
        ws["%s%d" % (c, r + 1)].number_format = "yyyy-mm-dd"
wb.save(os.path.join(out, "leapday.xlsx"))
back = load_workbook(os.path.join(out, "leapday.xlsx"))["S"]
days = [str(back["B%d" % r].value.date()) for r in (2, 3, 4)]
assert days[0] == "1900-02-28" and days[2] == "1900-03-01", days
x = xlrd.open_workbook(os.path.join(out, "leapday.xls")).sheet_by_index(0)
assert xlrd.xldate_as_tuple(x.cell_value(3, 1), 0)[:3] == (1900, 3, 1)
for r in (1, 2):
    try:
        xlrd.xldate_as_tuple(x.cell_value(r, 1), 0)
        raise AssertionError("xlrd read serial %s" % x.cell_value(r, 1))
    except xlrd.xldate.XLDateAmbiguous:
        pass
PY

$LO --convert-to 'xls:MS Excel 97' --outdir "$WORK/lo" "$WORK/nonfinite.xls" >/dev/null 2>&1
check "$WORK/lo/nonfinite.xls"; cp "$WORK/lo/nonfinite.xls" "$OUT/nonfinite.xls"
for kind in xlsx ods html; do
  $LO --convert-to $kind --outdir "$WORK/lo" "$WORK/nonfinite.xls" >/dev/null 2>&1
  check "$WORK/lo/nonfinite.$kind"; cp "$WORK/lo/nonfinite.$kind" "$OUT/nonfinite.$kind"
done
$LO --convert-to csv --outdir "$WORK/lo" "$OUT/nonfinite.xls" >/dev/null 2>&1
check "$WORK/lo/nonfinite.csv"; cp "$WORK/lo/nonfinite.csv" "$OUT/nonfinite.csv"
unzip -p "$OUT/nonfinite.ods" content.xml | grep -q 'office:value="-INF"' ||
  { echo "LibreOffice's nonfinite.ods holds no -INF" >&2; exit 1; }
unzip -p "$OUT/nonfinite.xlsx" xl/worksheets/sheet1.xml | grep -q '<v>INF</v>' ||
  { echo "LibreOffice's nonfinite.xlsx holds no INF" >&2; exit 1; }
/usr/bin/python3 - "$OUT" <<'PY'
import csv
import math
import os
import sys
import xml.etree.ElementTree as ET
import zipfile

import xlrd

out = sys.argv[1]
shown = [["id", "v", "t", "d"], ["1", "INF", "INF", ""], ["2", "-INF", "-INF", ""], ["3", "NaN", "NaN", ""],
         ["4", "10", "10", "INF"], ["5", "2.5", "2.5", ""], ["6", "1", "INF", ""]]
with open(os.path.join(out, "nonfinite.csv"), newline="") as f:
    assert list(csv.reader(f)) == shown, "LibreOffice shows other texts"
s = xlrd.open_workbook(os.path.join(out, "nonfinite.xls")).sheet_by_index(0)
assert [s.cell_value(r, 1) for r in (1, 2)] == [math.inf, -math.inf] and math.isnan(s.cell_value(3, 1))
assert s.cell_value(4, 3) == math.inf and s.cell_value(6, 2) == math.inf
# openpyxl cannot read LibreOffice's <v>INF</v> (it takes a number without a point for an
# integer): the sheet's cells are read as XML, their numbers by Python's float().
ns = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
with zipfile.ZipFile(os.path.join(out, "nonfinite.xlsx")) as z:
    cells = {c.get("r"): c.find("m:v", ns).text
             for c in ET.fromstring(z.read("xl/worksheets/sheet1.xml")).iter("{%s}c" % ns["m"])}
assert float(cells["B2"]) == math.inf and float(cells["B3"]) == -math.inf and math.isnan(float(cells["B4"]))
assert float(cells["D5"]) == math.inf and float(cells["C7"]) == math.inf
PY
