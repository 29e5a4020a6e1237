#!/bin/bash
# OpenDocument cells that LibreOffice reads one way and a reader may read another: durations with
# a sign and days, and texts whose paragraphs are empty (tests/app/number_values_mysql_test.cpp,
# tests/app/cell_text_mysql_test.cpp). Made by odfpy, the expected values from LibreOffice's own
# reading: its .xlsx copy of each file, read by openpyxl. Run by hand:
#   bash tools/make-ods-cell-fixtures.sh
#   durations-signed.ods  odfpy: office:time-value durations as XML Schema spells them ("-PT2H",
#                         "P1DT2H", "-P1DT2H30M15S", ...), each in three cells: without a style
#                         (t0), under a duration style [HH]:MM:SS (t1) and under a time style
#                         HH:MM:SS (t2)
#   expected-durations-signed.csv
#                         id and what a TIME column holds of t0, t1 and t2: LibreOffice's value
#                         as elapsed time for t0 and t1 (a number of days, a duration), and as the
#                         time of day it shows for t2 (HH:MM:SS shows the time within its day)
#   paragraphs.ods        odfpy: text cells of several paragraphs, empty ones among them
#   expected-paragraphs.csv
#                         id and the hexadecimal UTF-8 of each cell's text as LibreOffice reads it
#                         (an empty paragraph is an empty line)
source "$(dirname "$0")/fixture-setup.sh"

PYTHONPATH="$ROOT/tools" /usr/bin/python3 - "$OUT" <<'PY'
import sys
from odf.opendocument import OpenDocumentSpreadsheet
from odf.table import Table, TableRow, TableCell
from odf.text import P
from odf_fixtures import number, row, text
from odf.style import Style
from odf.number import TimeStyle, Hours, Minutes, Seconds, Text as NText
out = sys.argv[1]

doc = OpenDocumentSpreadsheet()
def time_style(name, elapsed):
    s = TimeStyle(name=name, truncateonoverflow="false") if elapsed else TimeStyle(name=name)
    for e in (Hours(style="long"), NText(text=":"), Minutes(style="long"), NText(text=":"), Seconds(style="long")):
        s.addElement(e)
    doc.automaticstyles.addElement(s)
    cell = Style(name="c" + name, family="table-cell", datastylename=name)
    doc.automaticstyles.addElement(cell)
    return cell
styles = [None, time_style("Nelapsed", True), time_style("Ntime", False)]
table = Table(name="durations")
row(table, text("id"), text("v"), text("t0"), text("t1"), text("t2"))
DURATIONS = ["-PT2H", "P1DT2H", "PT36H30M", "-P1DT2H30M15S", "P2DT1H", "-PT0H30M", "PT25H30M00S", "P0DT0H45M", "P2D"]
for i, v in enumerate(DURATIONS, 1):
    cells = [number(i), text(v)]
    for style in styles:
        kw = dict(valuetype="time", timevalue=v)
        if style:
            kw["stylename"] = style
        c = TableCell(**kw)
        c.addElement(P(text=v))
        cells.append(c)
    row(table, *cells)
doc.spreadsheet.addElement(table)
doc.save(out + "/durations-signed.ods")

doc = OpenDocumentSpreadsheet()
table = Table(name="paragraphs")
row(table, text("id"), text("s"))
# Each cell: its paragraphs, None for an empty one (<text:p/>).
CELLS = [[None, "after empty"], ["before empty", None], [None, None, "two empty"], ["a", "b"], ["one"],
         ["a", None, "b"]]
for i, paragraphs in enumerate(CELLS, 1):
    c = TableCell(valuetype="string")
    for p in paragraphs:
        c.addElement(P() if p is None else P(text=p))
    row(table, number(i), c)
doc.spreadsheet.addElement(table)
doc.save(out + "/paragraphs.ods")
PY

rm -rf "$WORK/xlsx" && mkdir -p "$WORK/xlsx"
for book in durations-signed paragraphs; do
  $LO --convert-to xlsx --outdir "$WORK/xlsx" "$OUT/$book.ods" >/dev/null 2>&1
  check "$WORK/xlsx/$book.xlsx"
done

/usr/bin/python3 - "$OUT" "$WORK/xlsx" <<'PY'
import datetime, sys
from openpyxl import load_workbook
out, xlsx = sys.argv[1], sys.argv[2]

def elapsed(seconds):
    sign = "-" if seconds < 0 else ""
    s = round(abs(seconds))
    return "%s%02d:%02d:%02d" % (sign, s // 3600, s // 60 % 60, s % 60)

def time_column(v):
    if isinstance(v, (int, float)):  # a number of days
        return elapsed(v * 86400)
    if isinstance(v, datetime.timedelta):
        return elapsed(v.total_seconds())
    if isinstance(v, datetime.datetime):  # a time of day after (or before) the null date
        v = v.time()
    return v.strftime("%H:%M:%S")

ws = load_workbook(xlsx + "/durations-signed.xlsx").active
with open(out + "/expected-durations-signed.csv", "w") as f:
    f.write("id,t0,t1,t2\n")
    for r in ws.iter_rows(min_row=2, values_only=True):
        f.write("%d,%s\n" % (int(r[0]), ",".join(time_column(v) for v in r[2:5])))

ws = load_workbook(xlsx + "/paragraphs.xlsx").active
with open(out + "/expected-paragraphs.csv", "w") as f:
    f.write("id,hex\n")
    for r in ws.iter_rows(min_row=2, values_only=True):
        f.write("%d,%s\n" % (int(r[0]), (r[1] or "").encode("utf-8").hex().upper()))
PY
echo "written to $OUT"
