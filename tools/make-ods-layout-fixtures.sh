#!/bin/bash
# Makes the OpenDocument page-layout fixture with LibreOffice and its expected values through
# LibreOffice's own xlsx export read by openpyxl. Run by hand on a machine that has both; CI
# only reads the committed results.
#   tests/data/ods/layout.ods           LibreOffice's file from a hand-written flat ODS: a landscape
#                                       page style with margins, scale, print flags, a header with
#                                       three regions (text, sheet name, page of pages), a footer
#                                       with the file name, a print range, a repeated row and a
#                                       picture in a cell; a second sheet on the default page style
#   tests/data/ods/layout-expected.txt  the same settings as LibreOffice exports them to xlsx
#   tests/data/ods/views-gnumeric.ods  Gnumeric's file from an openpyxl workbook with frozen panes and
#                                       zoom factors (LibreOffice's command-line conversion has no
#                                       view, so it writes no view settings)
#   tests/data/ods/views-expected.txt   the view settings of that openpyxl workbook
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=${WORK:-$(mktemp -d)}
LO="soffice --headless -env:UserInstallation=file://$WORK/lo"
ODS=$ROOT/tests/data/ods
mkdir -p "$ODS" "$WORK"

/usr/bin/python3 - "$WORK/layout.fods" <<'PY'
import sys, zlib, struct, base64

def png(w, h):
    raw = b''.join(b'\x00' + bytes([255, 0, 0]) * w for _ in range(h))
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
            chunk(b'pHYs', struct.pack('>IIB', 3780, 3780, 1)) + chunk(b'IDAT', zlib.compress(raw)) +
            chunk(b'IEND', b''))

picture = base64.b64encode(png(40, 20)).decode()
hf = ('<style:header-style><style:header-footer-properties fo:min-height="0.75cm" fo:margin-bottom="0.25cm"/>'
      '</style:header-style><style:footer-style><style:header-footer-properties fo:min-height="0.75cm" '
      'fo:margin-top="0.25cm"/></style:footer-style>')
doc = f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:styles><style:style style:name="Default" style:family="table-cell"/></office:styles>
 <office:automatic-styles>
  <style:style style:name="ta1" style:family="table" style:master-page-name="PageStyle_Report"><style:table-properties table:display="true"/></style:style>
  <style:style style:name="ta2" style:family="table" style:master-page-name="Default"><style:table-properties table:display="true"/></style:style>
  <style:page-layout style:name="pm1">
   <style:page-layout-properties fo:page-width="29.7cm" fo:page-height="21cm" style:print-orientation="landscape"
    fo:margin-top="1.5cm" fo:margin-bottom="1.8cm" fo:margin-left="2cm" fo:margin-right="1cm" style:print="grid headers"
    style:scale-to="80%" style:table-centering="horizontal" style:first-page-number="continue"/>{hf}
  </style:page-layout>
  <style:page-layout style:name="pm2"><style:page-layout-properties style:writing-mode="lr-tb"/>{hf}</style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Default" style:page-layout-name="pm2">
   <style:header><text:p><text:sheet-name>???</text:sheet-name></text:p></style:header>
   <style:header-left style:display="false"/>
   <style:footer><text:p>Page <text:page-number>1</text:page-number></text:p></style:footer>
   <style:footer-left style:display="false"/>
  </style:master-page>
  <style:master-page style:name="PageStyle_Report" style:page-layout-name="pm1">
   <style:header><style:region-left><text:p>Quarterly</text:p></style:region-left><style:region-center><text:p><text:sheet-name>???</text:sheet-name></text:p></style:region-center><style:region-right><text:p>Page <text:page-number>1</text:page-number> of <text:page-count>1</text:page-count></text:p></style:region-right></style:header>
   <style:header-left style:display="false"/>
   <style:footer><style:region-center><text:p><text:file-name text:display="name-and-extension">x</text:file-name></text:p></style:region-center></style:footer>
   <style:footer-left style:display="false"/>
  </style:master-page>
 </office:master-styles>
 <office:body><office:spreadsheet>
  <table:table table:name="Report" table:style-name="ta1" table:print-ranges="Report.A1:Report.D20">
   <table:table-column table:number-columns-repeated="4"/>
   <table:table-header-rows><table:table-row>
    <table:table-cell office:value-type="string"><text:p>Item</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>Amount</text:p></table:table-cell>
   </table:table-row></table:table-header-rows>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>a</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>b</text:p></table:table-cell>
    <table:table-cell><draw:frame draw:z-index="0" draw:name="Red" svg:width="1.06cm" svg:height="0.53cm" svg:x="0.1cm" svg:y="0.05cm"><draw:image><office:binary-data>{picture}</office:binary-data></draw:image></draw:frame></table:table-cell>
   </table:table-row>
  </table:table>
  <table:table table:name="Other" table:style-name="ta2">
   <table:table-column/>
   <table:table-row><table:table-cell office:value-type="string"><text:p>x</text:p></table:table-cell></table:table-row>
  </table:table>
 </office:spreadsheet></office:body>
</office:document>
'''
open(sys.argv[1], 'w').write(doc)
PY

check() { [ -s "$1" ] || { echo "conversion failed: $1" >&2; exit 1; }; }
mkdir -p "$WORK/ods" "$WORK/back"
$LO --convert-to ods --outdir "$WORK/ods" "$WORK/layout.fods" >/dev/null 2>&1
check "$WORK/ods/layout.ods"; cp "$WORK/ods/layout.ods" "$ODS/layout.ods"
$LO --convert-to xlsx --outdir "$WORK/back" "$WORK/ods/layout.ods" >/dev/null 2>&1
check "$WORK/back/layout.xlsx"
# One "sheet key value" line per setting; lengths in millimetres, rounded to 0.1 mm.
/usr/bin/python3 - "$WORK/back/layout.xlsx" > "$ODS/layout-expected.txt" <<'PY'
import sys
from openpyxl import load_workbook
wb = load_workbook(sys.argv[1])
mm = lambda inches: "%.1f" % (inches * 25.4)
for ws in wb.worksheets:
    t = ws.title
    ps, pm, po = ws.page_setup, ws.page_margins, ws.print_options
    print(t, "orientation", ps.orientation)
    print(t, "scale", ps.scale)
    for key in ("left", "right", "header", "footer"):
        print(t, "margin-" + key, mm(getattr(pm, key)))
    print(t, "gridlines", int(bool(po.gridLines)))
    print(t, "headings", int(bool(po.headings)))
    print(t, "hcentered", int(bool(po.horizontalCentered)))
    print(t, "vcentered", int(bool(po.verticalCentered)))
    for name, part in (("header", ws.oddHeader), ("footer", ws.oddFooter)):
        for sec in ("left", "center", "right"):
            text = getattr(part, sec).text
            if text:
                print(t, name + "-" + sec, text)
    for area in ws.print_area or []:
        print(t, "print-area", area.split("!")[-1].replace("$", ""))
    if ws.print_title_rows:
        print(t, "title-rows", ws.print_title_rows.replace("$", ""))
# Picture anchors from the drawing parts themselves (openpyxl drops pictures without Pillow).
import re, zipfile
z = zipfile.ZipFile(sys.argv[1])
for n, ws in enumerate(wb.worksheets, 1):
    rels = "xl/worksheets/_rels/sheet%d.xml.rels" % n
    if rels not in z.namelist():
        continue
    for target in re.findall(r'Target="../drawings/([^"]+)"', z.read(rels).decode()):
        xml = z.read("xl/drawings/" + target).decode()
        for col, coff, row, roff in re.findall(r"<xdr:from><xdr:col>(\d+)</xdr:col><xdr:colOff>(\d+)</xdr:colOff>"
                                               r"<xdr:row>(\d+)</xdr:row><xdr:rowOff>(\d+)</xdr:rowOff>", xml):
            print(ws.title, "image", row, col, mm(int(roff) / 914400), mm(int(coff) / 914400))
PY
# View settings: written by openpyxl, converted by Gnumeric.
/usr/bin/python3 - "$WORK/views.xlsx" > "$ODS/views-expected.txt" <<'PY'
import sys
from openpyxl import Workbook
from openpyxl.utils.cell import coordinate_from_string, column_index_from_string
wb = Workbook()
ws = wb.active
ws.title = "Report"
for r in range(1, 8):
    ws.append(["a%d" % r, r, r * 2])
ws.freeze_panes = "B3"
ws.sheet_view.zoomScale = 150
plain = wb.create_sheet("Plain")
plain["A1"] = "x"
plain.sheet_view.zoomScale = 80
wb.save(sys.argv[1])
for sheet in wb.worksheets:
    if sheet.freeze_panes:
        col, row = coordinate_from_string(sheet.freeze_panes)
        print(sheet.title, "frozen", column_index_from_string(col) - 1, row - 1)
    else:
        print(sheet.title, "frozen", "none")
    print(sheet.title, "zoom", sheet.sheet_view.zoomScale)
PY
ssconvert "$WORK/views.xlsx" "$WORK/views-gnumeric.ods" >/dev/null 2>&1
check "$WORK/views-gnumeric.ods"; cp "$WORK/views-gnumeric.ods" "$ODS/views-gnumeric.ods"
echo "fixtures written to $ODS"
