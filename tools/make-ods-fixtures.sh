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

# ---- a styled workbook: number formats, fonts, fills, borders, alignment, sizes, rich text ----
#   tests/data/ods/styled.ods              LibreOffice's file from styled.xlsx
#   tests/data/ods/styled-gnumeric.ods     Gnumeric's file from the same workbook
#   tests/data/ods/styled-raw.csv          LibreOffice's CSV export of raw values
#   tests/data/ods/styled-shown.csv        LibreOffice's CSV export of the values as shown
#   tests/data/ods/styled-expected.txt     formats, fonts, fills, borders, alignment, widths,
#                                          heights, hidden rows and columns, links and comments
#                                          of LibreOffice's xlsx export, read by openpyxl
/usr/bin/python3 - "$WORK/styled.xlsx" <<'PY'
import sys, datetime, zipfile, shutil
from openpyxl import Workbook
from openpyxl.comments import Comment
from openpyxl.styles import Font, PatternFill, Border, Side, Alignment
wb = Workbook()
ws = wb.active
ws.title = "Styled"
rows = [
    ("grouped", 1234.5678, "#,##0.00"),
    ("percent", 0.1234, "0.00%"),
    ("currency", -1234.5, '"$"#,##0.00;[Red]-"$"#,##0.00'),
    ("date", datetime.datetime(2021, 3, 5), "yyyy-mm-dd"),
    ("time", datetime.time(13, 45, 30), "hh:mm:ss"),
    ("duration", datetime.timedelta(hours=36, minutes=30), "[h]:mm"),
    ("fraction", 1.75, "# ?/?"),
    ("scientific", 12345.678, "0.00E+00"),
    ("thousands", 1234567, "#,##0"),
    ("text", "00123", "@"),
    ("datetime", datetime.datetime(2021, 3, 5, 10, 20, 30), "yyyy-mm-dd hh:mm:ss"),
    ("fixed", 3.14159, "0.000"),
    ("boolean", True, "General"),
]
for i, (label, value, fmt) in enumerate(rows, start=1):
    ws.cell(row=i, column=1, value=label)
    c = ws.cell(row=i, column=2, value=value)
    c.number_format = fmt
ws["C1"] = "bold"; ws["C1"].font = Font(bold=True)
ws["C2"] = "italic red"; ws["C2"].font = Font(italic=True, color="FFFF0000", size=14)
ws["C3"] = "filled"; ws["C3"].fill = PatternFill("solid", fgColor="FFFFFF00")
thin = Side(style="thin", color="FF000000")
ws["C4"] = "boxed"; ws["C4"].border = Border(left=thin, right=thin, top=thin, bottom=thin)
ws["C5"] = "thick bottom"; ws["C5"].border = Border(bottom=Side(style="thick", color="FF0000FF"))
ws["C6"] = "dashed"; ws["C6"].border = Border(top=Side(style="dashed"), bottom=Side(style="double"))
ws["C7"] = "centred top wrapped text that is long"
ws["C7"].alignment = Alignment(horizontal="center", vertical="top", wrap_text=True)
ws["C8"] = "rotated"; ws["C8"].alignment = Alignment(text_rotation=90)
ws["C9"] = "right"; ws["C9"].alignment = Alignment(horizontal="right", vertical="center")
ws["C10"] = "RICHTEXT"
ws["C11"] = "link"; ws["C11"].hyperlink = "https://example.com/styled"
ws["C12"] = "noted"; ws["C12"].comment = Comment("first line\nsecond line", "me")
ws["C13"] = "a  b   c"
ws["E1"] = "in hidden column"
ws["A15"] = "hidden row"
ws["A16"] = "tall row"
ws.column_dimensions["C"].width = 30
ws.column_dimensions["E"].hidden = True
ws.row_dimensions[15].hidden = True
ws.row_dimensions[16].height = 30
wb.save(sys.argv[1])
# openpyxl of this age writes no rich text: put the runs into the (inline) string by hand.
src = sys.argv[1]
tmp = src + ".tmp"
with zipfile.ZipFile(src) as zin, zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as zout:
    for item in zin.infolist():
        data = zin.read(item.filename)
        runs = (b'<r><t xml:space="preserve">plain </t></r><r><rPr><b/><color rgb="FFFF0000"/>'
                b'<sz val="11"/><rFont val="Arial"/></rPr><t>bold red</t></r>'
                b'<r><t xml:space="preserve"> tail</t></r>')
        data = data.replace(b"<is><t>RICHTEXT</t></is>", b"<is>" + runs + b"</is>")
        data = data.replace(b"<si><t>RICHTEXT</t></si>", b"<si>" + runs + b"</si>")
        zout.writestr(item, data)
shutil.move(tmp, src)
PY
$LO --convert-to ods --outdir "$WORK" "$WORK/styled.xlsx" >/dev/null 2>&1
check "$WORK/styled.ods"; cp "$WORK/styled.ods" "$ODS/styled.ods"
ssconvert "$WORK/styled.xlsx" "$WORK/styled-gnumeric.ods" >/dev/null 2>&1
check "$WORK/styled-gnumeric.ods"; cp "$WORK/styled-gnumeric.ods" "$ODS/styled-gnumeric.ods"
mkdir -p "$WORK/raw" "$WORK/shown"
$LO --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false' \
  --outdir "$WORK/raw" "$WORK/styled.ods" >/dev/null 2>&1
check "$WORK/raw/styled.csv"; cp "$WORK/raw/styled.csv" "$ODS/styled-raw.csv"
$LO --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false' \
  --outdir "$WORK/shown" "$WORK/styled.ods" >/dev/null 2>&1
check "$WORK/shown/styled.csv"; cp "$WORK/shown/styled.csv" "$ODS/styled-shown.csv"
mkdir -p "$WORK/sback"
$LO --convert-to xlsx --outdir "$WORK/sback" "$WORK/styled.ods" >/dev/null 2>&1
check "$WORK/sback/styled.xlsx"
/usr/bin/python3 - "$WORK/sback/styled.xlsx" > "$ODS/styled-expected.txt" <<'PY'
import sys
from openpyxl import load_workbook
from openpyxl.utils import get_column_letter
wb = load_workbook(sys.argv[1])
ws = wb.worksheets[0]
def rgb(color):
    if color is None or color.type != "rgb" or color.rgb is None:
        return "-"
    return str(color.rgb)[-6:].upper()
for row in ws.iter_rows():
    for c in row:
        if c.value is None and not c.has_style:
            continue
        if c.value is None:
            continue
        at = c.coordinate
        print("format", at, c.number_format)
        f = c.font
        print("font", at, int(bool(f.b)), int(bool(f.i)), rgb(f.color), float(f.sz or 0))
        if c.fill is not None and c.fill.fill_type == "solid":
            print("fill", at, rgb(c.fill.fgColor))
        for side in ("top", "bottom", "left", "right"):
            s = getattr(c.border, side)
            if s is not None and s.style:
                print("border", at, side, s.style, rgb(s.color))
        a = c.alignment
        print("align", at, a.horizontal or "-", a.vertical or "-", int(bool(a.wrap_text)), int(a.text_rotation or 0))
        if c.hyperlink is not None:
            print("link", at, c.hyperlink.target)
        if c.comment is not None:
            print("comment", at, c.comment.text.replace("\n", "|"))
for key, dim in sorted(ws.column_dimensions.items()):
    if dim.hidden:
        print("hiddencol", key)
    elif dim.customWidth and dim.width:
        print("width", key, round(dim.width, 2))
for key, dim in sorted(ws.row_dimensions.items()):
    if dim.hidden:
        print("hiddenrow", key)
    elif dim.customHeight and dim.ht:
        print("height", key, round(dim.ht, 2))
PY
echo "styled fixtures written to $ODS"
