#!/bin/bash
# Makes the OpenDocument and Excel 2003 XML reader fixtures with programs nobody here wrote
# (openpyxl, LibreOffice, Gnumeric) and their expected values. Run by hand on a machine that
# has them; CI only reads the committed results.
#   tests/data/ods/basic.ods           LibreOffice's file from basic.xlsx
#   tests/data/ods/basic-gnumeric.ods  Gnumeric's file from the same workbook
#   tests/data/excelxml/basic-lo.xml   LibreOffice's Excel 2003 XML, when its filter works
#   tests/data/ods/basic-<sheet>.csv   LibreOffice's CSV export of raw values of each sheet
#   tests/data/ods/basic-extras.txt    merges, links and comments of LibreOffice's xlsx export
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=${WORK:-$(mktemp -d)}
LO="soffice --headless -env:UserInstallation=file://$WORK/lo"
ODS=$ROOT/tests/data/ods
XML=$ROOT/tests/data/excelxml
mkdir -p "$ODS" "$XML"

/usr/bin/python3 - "$WORK/basic.xlsx" <<'PY'
import sys, datetime
from openpyxl import Workbook
from openpyxl.comments import Comment
wb = Workbook()
ws = wb.active
ws.title = "Data"
ws.append(["name", "amount", "when", "ok"])
ws.append(["a  b", 1.5, datetime.datetime(2021, 3, 4, 5, 6, 7), True])
ws.append(["same", 7, None, False])
ws.append(["same", 7, None, False])
ws.append(["same", 7, None, False])
ws.append(["  lead", -2e3, datetime.date(1999, 12, 31), None])
ws["A8"] = "merged"
ws.merge_cells("A8:C9")
ws["D8"] = "link"
ws["D8"].hyperlink = "https://example.com/x"
ws["B10"] = 0.25
ws["B10"].number_format = "0%"
ws["C10"] = "noted"
ws["C10"].comment = Comment("a comment", "me")
for r in range(11, 14):
    ws.cell(row=r, column=1, value="grouped %d" % r)
ws.row_dimensions.group(11, 13, outline_level=1)
ws2 = wb.create_sheet("Second")
ws2["B2"] = "x"
for c in range(1, 6):
    ws2.cell(row=4, column=c, value=3)
wb.save(sys.argv[1])
PY

check() { [ -s "$1" ] || { echo "conversion failed: $1" >&2; exit 1; }; }
$LO --convert-to ods --outdir "$WORK" "$WORK/basic.xlsx" >/dev/null 2>&1
check "$WORK/basic.ods"; cp "$WORK/basic.ods" "$ODS/basic.ods"
ssconvert "$WORK/basic.xlsx" "$WORK/basic-gnumeric.ods" >/dev/null 2>&1
check "$WORK/basic-gnumeric.ods"; cp "$WORK/basic-gnumeric.ods" "$ODS/basic-gnumeric.ods"
mkdir -p "$WORK/xml"
$LO --convert-to 'xml:MS Excel 2003 XML' --outdir "$WORK/xml" "$WORK/basic.ods" >/dev/null 2>&1
# This export goes through an XSLT filter that fails on some LibreOffice builds; the
# hand-written fixtures in tests/data/excelxml cover the prefixed form then.
if [ -s "$WORK/xml/basic.xml" ]; then cp "$WORK/xml/basic.xml" "$XML/basic-lo.xml";
else echo "warning: LibreOffice's Excel 2003 XML export failed; basic-lo.xml not made" >&2; fi
# Raw values (not as shown), UTF-8, every sheet into its own file.
mkdir -p "$WORK/csv"
$LO --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' \
  --outdir "$WORK/csv" "$WORK/basic.ods" >/dev/null 2>&1
for s in Data Second; do check "$WORK/csv/basic-$s.csv"; cp "$WORK/csv/basic-$s.csv" "$ODS/basic-$s.csv"; done
# Merges, links and comments as LibreOffice sees them, through its xlsx export.
mkdir -p "$WORK/back"
$LO --convert-to xlsx --outdir "$WORK/back" "$WORK/basic.ods" >/dev/null 2>&1
check "$WORK/back/basic.xlsx"
/usr/bin/python3 - "$WORK/back/basic.xlsx" > "$ODS/basic-extras.txt" <<'PY'
import sys
from openpyxl import load_workbook
wb = load_workbook(sys.argv[1])
for ws in wb.worksheets:
    for m in sorted(str(r) for r in ws.merged_cells.ranges):
        print(ws.title, "merge", m)
    for row in ws.iter_rows():
        for c in row:
            if c.hyperlink is not None:
                print(ws.title, "link", c.coordinate, c.hyperlink.target)
            if c.comment is not None:
                print(ws.title, "comment", c.coordinate, c.comment.text.strip())
PY
echo "fixtures written to $ODS and $XML"
