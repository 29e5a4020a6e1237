#!/usr/bin/python3
"""Writes the .xls fixtures of the Excel binary reader tests into tests/data/xls/, each with the
cells that python xlrd (an independent reader) finds in it (<file>.cells.txt).

The source workbooks are built with openpyxl and converted by LibreOffice ("MS Excel 97") and
Gnumeric's ssconvert (excel_biff8, excel_biff7 = BIFF5, excel_dsf = both streams); a workbook of
more than 7 MB (more than 109 FAT sectors, so its FAT is listed through DIFAT sectors) is written
by python xlwt and committed gzip-compressed with a summary (<file>.summary.txt: counts, the sum
of the numbers, a CRC-32 of the texts and some cells) instead of every cell.

Run by hand on a machine with those programs (never in CI):
    /usr/bin/python3 tools/make-xls-fixtures.py [scratch folder [group...]]
Groups: values (LibreOffice, Gnumeric, xlwt), biff2 (hand-built Excel 2.1 streams), sheetjs
(SheetJS, see sheetjs()), settings (sheet settings, links and notes written by LibreOffice and
Gnumeric as .xls, each with the xlsx export of that .xls by the same program); all groups when
none is named.

Dump format, one line per item, fields separated by TAB:
    datemode <0|1>
    sheet <index> <name>
    cell <row> <col> <type> <value> <format>
    merge <first row> <last row + 1> <first col> <last col + 1>
  type is text, number, date, bool, error or blank; a date value is "yyyy-mm-dd hh:mm:ss.ffffff";
  a number is Python's repr; format is the number-format text when the file stores it in a
  FORMAT record, else empty. Texts escape backslash, TAB and line breaks as \\\\, \\t, \\n, \\r.
"""
import datetime
import gzip
import os
import shutil
import struct
import subprocess
import sys
import zlib

import openpyxl
import xlrd
import xlwt

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "xls")
SCRATCH = sys.argv[1] if len(sys.argv) > 1 else "/tmp/xls-fixtures"


def esc(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r"))


def dump(path, out_path):
    try:
        book = xlrd.open_workbook(path, formatting_info=True)
    except Exception:
        # BIFF2 files without XF records: xlrd gives their formats only without formatting info.
        book = xlrd.open_workbook(path)
    file_formats = {f.format_key for f in book.format_list}
    lines = ["datemode\t%d" % book.datemode]
    for si in range(book.nsheets):
        sh = book.sheet_by_index(si)
        lines.append("sheet\t%d\t%s" % (si, esc(sh.name)))
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                t = cell.ctype
                if t == xlrd.XL_CELL_EMPTY:
                    continue
                fmt = ""
                if book.formatting_info:
                    xf = book.xf_list[cell.xf_index]
                    if xf.format_key in file_formats:
                        fmt = book.format_map[xf.format_key].format_str
                if t == xlrd.XL_CELL_TEXT:
                    kind, value = "text", esc(cell.value)
                elif t == xlrd.XL_CELL_NUMBER:
                    kind, value = "number", repr(float(cell.value))
                elif t == xlrd.XL_CELL_DATE:
                    d = xlrd.xldate_as_datetime(cell.value, book.datemode)
                    kind, value = "date", d.strftime("%Y-%m-%d %H:%M:%S.%f")
                elif t == xlrd.XL_CELL_BOOLEAN:
                    kind, value = "bool", str(int(cell.value))
                elif t == xlrd.XL_CELL_ERROR:
                    kind, value = "error", xlrd.error_text_from_code[cell.value]
                else:
                    kind, value = "blank", ""
                lines.append("cell\t%d\t%d\t%s\t%s\t%s" % (r, c, kind, value, esc(fmt)))
        for (r1, r2, c1, c2) in sh.merged_cells:
            lines.append("merge\t%d\t%d\t%d\t%d" % (r1, r2, c1, c2))
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def source_workbook(path, mac1904=False):
    wb = openpyxl.Workbook()
    if mac1904:
        wb.epoch = openpyxl.utils.datetime.CALENDAR_MAC_1904
    ws = wb.active
    ws.title = "Values"
    rows = [
        ["Text", "Integer", "Float", "Bool", "Date"],
        ["plain", 42, 3.25, True, datetime.date(2020, 1, 1)],
        ["Größe € café", -7, -0.1, False, datetime.datetime(2023, 3, 15, 6, 0, 0)],
        ["line\nbreak", 123456789, 1e-5, None, datetime.datetime(1999, 12, 31, 23, 59, 59)],
        ["Съешь же ещё", 2 ** 40, 1234567.125, True, datetime.date(1904, 1, 2)],
    ]
    for r in rows:
        ws.append(r)
    ws["E2"].number_format = "yyyy-mm-dd"
    ws["E3"].number_format = "yyyy-mm-dd hh:mm"
    ws["E4"].number_format = "dd.mm.yyyy hh:mm:ss"
    ws["E5"].number_format = "d-mmm-yy"
    ws["F1"] = "Percent"
    ws["F2"] = 0.125
    ws["F2"].number_format = "0.00%"
    ws["G1"] = "Custom"
    ws["G2"] = 1234.5
    ws["G2"].number_format = "#,##0.00 \"kg\""
    ws["H1"] = "Time"
    ws["H2"] = datetime.time(13, 45, 30)
    ws["H2"].number_format = "hh:mm:ss"
    ws["I1"] = "Formula"
    ws["I2"] = "=B2*2"
    ws["I3"] = "=A2&\"-x\""
    ws["I4"] = "=1/0"
    ws["I5"] = "=B2>0"
    ws["A7"] = "merged"
    ws.merge_cells("A7:C8")
    ws2 = wb.create_sheet("Second Sheet")
    for r in range(1, 41):
        ws2.cell(row=r, column=1, value=r * 1.5)
        ws2.cell(row=r, column=2, value="row %d" % r)
        ws2.cell(row=r, column=3, value=r % 3 == 0)
    ws3 = wb.create_sheet("Empty")
    del ws3
    wb.save(path)


def soffice(src, out_dir):
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + SCRATCH + "/lo",
                    "--convert-to", "xls:MS Excel 97", "--outdir", out_dir, src],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    out = os.path.join(out_dir, os.path.splitext(os.path.basename(src))[0] + ".xls")
    if not os.path.exists(out):
        raise SystemExit("LibreOffice wrote nothing for " + src)
    return out


def ssconvert(src, dst, export):
    subprocess.run(["ssconvert", "--export-type=" + export, src, dst], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not os.path.exists(dst):
        raise SystemExit("ssconvert wrote nothing for " + dst)


def settings_workbook(path):
    """Sheet settings, links and notes: hyperlinks with tooltips, comments, frozen panes, hidden
    columns and rows, page setup, margins, header and footer texts, print areas and titles."""
    from openpyxl.comments import Comment
    from openpyxl.worksheet.hyperlink import Hyperlink
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Settings"
    for r in range(1, 31):
        for c in range(1, 8):
            ws.cell(row=r, column=c, value="r%dc%d" % (r, c))
    ws["A1"].hyperlink = Hyperlink(ref="A1", target="https://example.org/page?q=1",
                                   tooltip="Example tip")
    ws["B2"].hyperlink = Hyperlink(ref="B2", location="'Second'!B3", tooltip="Jump there")
    ws["C3"].hyperlink = "https://example.com/plain"
    ws["A12"].hyperlink = Hyperlink(ref="A12", target="https://example.net/range", tooltip="Range tip")
    ws["D4"].comment = Comment("A note\nover two lines", "Author")
    ws["E5"].comment = Comment("Caf\u00e9 \u00fcber", "Author")
    ws.freeze_panes = "C4"
    ws.column_dimensions["F"].hidden = True
    ws.column_dimensions["B"].width = 25
    ws.row_dimensions[7].hidden = True
    ws.row_dimensions[9].height = 30
    ws.page_setup.orientation = "landscape"
    ws.page_setup.paperSize = 9
    ws.page_setup.scale = 80
    ws.page_margins.left = 0.5
    ws.page_margins.right = 0.6
    ws.page_margins.top = 1.1
    ws.page_margins.bottom = 1.2
    ws.print_area = "A1:D20"
    ws.print_title_rows = "1:2"
    ws.print_title_cols = "A:B"
    ws.oddHeader.center.text = "Header text"
    ws.oddFooter.right.text = "Footer text"
    ws2 = wb.create_sheet("Second")
    ws2["B3"] = "target"
    ws2.print_title_rows = "3:3"
    wb.save(path)
    # openpyxl anchors a link at its cell; the link of A12 is widened to the range A12:B13.
    import zipfile
    tmp = path + ".tmp"
    with zipfile.ZipFile(path) as zin, zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename == "xl/worksheets/sheet1.xml":
                data = data.replace(b'ref="A12"', b'ref="A12:B13"', 1)
            zout.writestr(item, data)
    os.replace(tmp, path)


def settings_fixtures():
    src = os.path.join(SCRATCH, "settings.xlsx")
    settings_workbook(src)
    made = []
    xls = soffice(src, SCRATCH)
    shutil.copy(xls, os.path.join(OUT, "lo-settings.xls"))
    lo_dir = os.path.join(SCRATCH, "lo-xlsx")
    os.makedirs(lo_dir, exist_ok=True)
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + SCRATCH + "/lo",
                    "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", lo_dir, xls],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    lo_xlsx = os.path.join(lo_dir, "settings.xlsx")
    if not os.path.exists(lo_xlsx):
        raise SystemExit("LibreOffice wrote no xlsx")
    shutil.copy(lo_xlsx, os.path.join(OUT, "lo-settings.xlsx"))
    made.append("lo-settings.xls")
    # Gnumeric drops the external links of the openpyxl file: they are put into its own file
    # format (style regions carrying a link) before it writes the .xls.
    gnm = os.path.join(SCRATCH, "settings.gnumeric")
    ssconvert(src, gnm, "Gnumeric_XmlIO:sax")
    with gzip.open(gnm, "rb") as f:
        xml = f.read().decode("utf-8")
    style = ('<gnm:StyleRegion startCol="%d" startRow="%d" endCol="%d" endRow="%d"><gnm:Style HAlign='
             '"GNM_HALIGN_GENERAL" VAlign="GNM_VALIGN_BOTTOM" WrapText="0" ShrinkToFit="0" Rotation="0" '
             'Shade="1" Indent="0" Locked="1" Hidden="0" Fore="0:0:0" Back="FFFF:FFFF:FFFF" '
             'PatternColor="0:0:0" Format="General"><gnm:Font Unit="11" Bold="0" Italic="0" '
             'Underline="0" StrikeThrough="0" Script="0">Calibri</gnm:Font><gnm:HyperLink '
             'type="GnmHLinkURL" target="%s" tip="%s"/></gnm:Style></gnm:StyleRegion>')
    links = (style % (0, 0, 0, 0, "https://example.org/page?q=1", "Example tip") +
             style % (0, 11, 1, 12, "https://example.net/range", "Range tip"))
    at = xml.index("</gnm:Styles>")
    xml = xml[:at] + links + xml[at:]
    with gzip.open(gnm, "wb") as f:
        f.write(xml.encode("utf-8"))
    ssconvert(gnm, os.path.join(OUT, "gnumeric-settings.xls"), "Gnumeric_Excel:excel_biff8")
    ssconvert(os.path.join(OUT, "gnumeric-settings.xls"), os.path.join(OUT, "gnumeric-settings.xlsx"),
              "Gnumeric_Excel:xlsx2")
    made.append("gnumeric-settings.xls")
    return made


def rec(rid, data):
    return struct.pack("<HH", rid, len(data)) + data


def biff2_cell(rid, row, col, xf, data):
    # Three attribute bytes: XF index in bits 0-5 of the first (63: the last IXFE record's XF).
    return rec(rid, struct.pack("<HHBBB", row, col, min(xf, 63), 0, 0) + data)


def biff2_handmade(path, date_mode):
    """An Excel 2.1 stream written record by record: 70 XF records (a cell reaches XF 70 through
    IXFE and the attribute code 63), INTEGER records, FORMAT records numbered by their order in
    the file, six fonts (XF font index 5 is the fifth FONT record), a CODEPAGE and a DATEMODE."""
    out = rec(0x09, struct.pack("<HH", 2, 0x10))
    out += rec(0x42, struct.pack("<H", 1252))
    out += rec(0x22, struct.pack("<H", date_mode))
    for i, name in enumerate([b"Arial", b"Arial", b"Courier New", b"Times New Roman", b"Symbol", b"Verdana"]):
        out += rec(0x31, struct.pack("<HHB", 200 + 20 * i, 1 if i == 1 else 0, len(name)) + name)
        out += rec(0x45, struct.pack("<H", 0x7FFF if i != 2 else 2))
    formats = [b"General", b"0.00", b"yyyy-mm-dd", b"0%", b"hh:mm:ss", b"#,##0.000"]
    for f in formats:
        out += rec(0x1E, bytes([len(f)]) + f)
    # XF n: font (n % 6, skipping the missing font 4), format n % 6.
    for n in range(71):
        font = [0, 1, 2, 3, 5, 6][n % 6]
        out += rec(0x43, bytes([font, 0, (n % 6) | 0x40, n % 4]))
    out += rec(0x25, struct.pack("<H", 255))  # default row height
    out += rec(0x24, struct.pack("<BBH", 2, 3, 20 * 256))  # columns C:D 20 characters
    text = "Gr\xf6\xdfe caf\xe9".encode("cp1252")
    out += biff2_cell(0x04, 0, 0, 0, bytes([len(text)]) + text)
    out += biff2_cell(0x02, 0, 1, 2, struct.pack("<H", 43831))  # an integer in a date format
    out += biff2_cell(0x03, 0, 2, 2, struct.pack("<d", 43831.5))  # a number in the same format
    out += biff2_cell(0x03, 0, 3, 1, struct.pack("<d", 3.14159))
    out += biff2_cell(0x03, 0, 4, 3, struct.pack("<d", 0.25))
    out += biff2_cell(0x03, 0, 5, 4, struct.pack("<d", 0.75))  # a time of day
    out += rec(0x44, struct.pack("<H", 68))
    out += biff2_cell(0x03, 1, 0, 63, struct.pack("<d", 40000.0))  # XF 68: yyyy-mm-dd
    out += rec(0x44, struct.pack("<H", 70))
    out += biff2_cell(0x03, 1, 1, 63, struct.pack("<d", 1234.5))  # XF 70: hh:mm:ss
    out += biff2_cell(0x05, 1, 2, 0, bytes([1, 0]))  # TRUE
    out += biff2_cell(0x05, 1, 3, 0, bytes([7, 1]))  # #DIV/0!
    out += biff2_cell(0x01, 1, 4, 5, b"")
    out += biff2_cell(0x02, 2, 0, 0, struct.pack("<H", 65535))
    out += biff2_cell(0x06, 2, 1, 1, struct.pack("<dB", 6.5, 0) + bytes([3, 0x1E, 6, 0]))
    result = bytes([0, 0, 0, 0, 0, 0, 0xFF, 0xFF])
    out += biff2_cell(0x06, 2, 2, 0, result + bytes([0, 0]))
    out += rec(0x07, bytes([5]) + b"fx\xe9ab")
    out += rec(0x0A, b"")
    with open(path, "wb") as f:
        f.write(out)


SHEETJS_SCRIPT = r"""
const X = require(process.argv[2] + '/node_modules/xlsx');
const out = process.argv[3];
const rows = [
  ['Text', 'Integer', 'Float', 'Bool', 'Date'],
  ['plain', 42, 3.25, true, new Date(Date.UTC(2020, 0, 1))],
  ['caf\u00e9', -7, -0.1, false, new Date(Date.UTC(2023, 2, 15, 6, 0, 0))],
  ['x', 123456789, 1e-5, null, new Date(Date.UTC(1999, 11, 31, 23, 59, 59))],
  ['last', 65536, 1234567.125, true, 36526.5],
];
const ws = X.utils.aoa_to_sheet(rows, {cellDates: true});
ws['B6'] = {t: 'n', v: 7, f: 'B2/6'};
ws['A7'] = {t: 'e', v: 0x07};
ws['!ref'] = 'A1:E7';
const wb = X.utils.book_new();
X.utils.book_append_sheet(wb, ws, 'Data');
const ws2 = X.utils.aoa_to_sheet([[1, 'two'], [3, 'four']]);
X.utils.book_append_sheet(wb, ws2, 'More');
for (const t of ['biff2', 'biff5', 'biff8'])
  X.writeFile(wb, out + '/sheetjs-' + t + '.xls', {bookType: t});
"""


def sheetjs(scratch, out_dir):
    """SheetJS (the npm package xlsx, installed in the scratch folder with "npm install xlsx",
    never in the repository) writes the same workbook as BIFF2, BIFF5 and BIFF8."""
    script = os.path.join(scratch, "sheetjs-fixtures.js")
    with open(script, "w") as f:
        f.write(SHEETJS_SCRIPT)
    subprocess.run(["node", script, scratch, out_dir], check=True)
    return ["sheetjs-biff2.xls", "sheetjs-biff5.xls", "sheetjs-biff8.xls"]


def big_xlwt(path):
    # More than 7 MB, mostly long shared strings (the SST spans hundreds of CONTINUE records),
    # so the FAT needs more than 109 sectors; repetitive enough to commit compressed.
    wb = xlwt.Workbook()
    ws = wb.add_sheet("Big")
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    for r in range(1150):
        ws.write(r, 0, ("%05d " % r) + "spreadsheet " * 540)
        ws.write(r, 1, r * 1.25)
        ws.write(r, 2, 40000 + r, date_style)
        ws.write(r, 3, r)
    wb.save(path)


def summary(path, out_path):
    """Counts, sums and a CRC-32 of every text (joined by LF in row order) instead of the cells."""
    book = xlrd.open_workbook(path)
    sh = book.sheet_by_index(0)
    counts = {}
    total = 0.0
    texts = []
    names = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_DATE: "date"}
    for r in range(sh.nrows):
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            counts[cell.ctype] = counts.get(cell.ctype, 0) + 1
            if cell.ctype == xlrd.XL_CELL_NUMBER:
                total += cell.value
            elif cell.ctype == xlrd.XL_CELL_TEXT:
                texts.append(cell.value)
    lines = ["size\t%d" % os.path.getsize(path), "sheet\t0\t%s" % sh.name,
             "rows\t%d" % sh.nrows, "cols\t%d" % sh.ncols]
    for k in sorted(counts):
        lines.append("count\t%s\t%d" % (names.get(k, str(k)), counts[k]))
    lines.append("numbersum\t%r" % total)
    lines.append("textcrc\t%d" % zlib.crc32("\n".join(texts).encode("utf-8")))
    for r in (0, 1, 777, sh.nrows - 1):
        for c in range(1, sh.ncols):
            cell = sh.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_DATE:
                v = xlrd.xldate_as_datetime(cell.value, book.datemode).strftime("%Y-%m-%d %H:%M:%S.%f")
            else:
                v = repr(float(cell.value))
            lines.append("cell\t%d\t%d\t%s\t%s" % (r, c, names.get(cell.ctype, "?"), v))
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def main():
    os.makedirs(SCRATCH, exist_ok=True)
    os.makedirs(OUT, exist_ok=True)
    groups = set(sys.argv[2:]) or {"values", "biff2", "sheetjs", "settings"}
    made = []
    if "sheetjs" in groups:
        made += sheetjs(SCRATCH, OUT)
    if "biff2" in groups:
        biff2_handmade(os.path.join(OUT, "biff2-handmade.xls"), 0)
        biff2_handmade(os.path.join(OUT, "biff2-handmade-1904.xls"), 1)
        made += ["biff2-handmade.xls", "biff2-handmade-1904.xls"]
    if "values" in groups:
        made += values_fixtures()
    if "settings" in groups:
        made += settings_fixtures()
    for name in made:
        dump(os.path.join(OUT, name), os.path.join(OUT, name + ".cells.txt"))
    print("written:", ", ".join(made))


def values_fixtures():
    src = os.path.join(SCRATCH, "values.xlsx")
    src1904 = os.path.join(SCRATCH, "values1904.xlsx")
    source_workbook(src)
    source_workbook(src1904, mac1904=True)
    made = []
    lo = soffice(src, SCRATCH)
    shutil.copy(lo, os.path.join(OUT, "lo-biff8.xls"))
    made.append("lo-biff8.xls")
    lo1904 = soffice(src1904, SCRATCH)
    shutil.copy(lo1904, os.path.join(OUT, "lo-biff8-1904.xls"))
    made.append("lo-biff8-1904.xls")
    for export, name in (("Gnumeric_Excel:excel_biff8", "gnumeric-biff8.xls"),
                         ("Gnumeric_Excel:excel_biff7", "gnumeric-biff5.xls"),
                         ("Gnumeric_Excel:excel_dsf", "gnumeric-dsf.xls")):
        ssconvert(src, os.path.join(OUT, name), export)
        made.append(name)
    ssconvert(src1904, os.path.join(OUT, "gnumeric-biff5-1904.xls"), "Gnumeric_Excel:excel_biff7")
    made.append("gnumeric-biff5-1904.xls")
    big = os.path.join(SCRATCH, "xlwt-big.xls")
    big_xlwt(big)
    summary(big, os.path.join(OUT, "xlwt-big.xls.summary.txt"))
    with open(big, "rb") as f, gzip.open(os.path.join(OUT, "xlwt-big.xls.gz"), "wb", 9) as g:
        g.write(f.read())
    return made


if __name__ == "__main__":
    main()
