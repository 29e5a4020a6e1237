#!/usr/bin/python3
# Makes the small fixtures that show reader faults found by review: each file holds one case
# that a reader once lost or misread. Written by openpyxl or LibreOffice where they can write
# the case, else by hand with zipfile. The values the tests expect are the ones LibreOffice,
# openpyxl and odfpy read from the same files. Run on a developer machine only:
#   /usr/bin/python3 tools/make-review-fixtures.py
import datetime
import os
import shutil
import subprocess
import tempfile
import zipfile

import openpyxl
from openpyxl.styles.numbers import BUILTIN_FORMATS

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data")


WORK = tempfile.mkdtemp(prefix="review-fixtures-")


# LibreOffice's reading of a file, each cell as it shows it (US English), as CSV.
def shown_csv(path, target):
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + WORK + "/lo", "--convert-to",
                    "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true", "--outdir", WORK, path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    made = os.path.join(WORK, os.path.splitext(os.path.basename(path))[0] + ".csv")
    assert os.path.exists(made), made
    shutil.move(made, target)


def out(folder, name):
    d = os.path.join(DATA, folder)
    os.makedirs(d, exist_ok=True)
    return os.path.join(d, name)


# Cells that refer to Excel's built-in number formats by their number only.
def make_builtin_formats():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Builtin"
    day = datetime.datetime(2021, 7, 4, 15, 30, 0)
    leap = datetime.datetime(2024, 2, 29, 15, 30, 0)
    rows = [(14, day), (15, day), (16, leap), (17, leap), (18, day), (19, day), (20, day), (21, day),
            (22, day), (37, -1234), (38, 1234), (39, 1234.5), (40, -1234.5), (41, 1234), (42, 1234),
            (43, 1234.5), (44, 1234.5)]
    for i, (fmt, value) in enumerate(rows, start=1):
        ws.cell(row=i, column=1, value=fmt)
        c = ws.cell(row=i, column=2, value=value)
        c.number_format = BUILTIN_FORMATS[fmt]
    path = out("ooxml", "builtin-formats.xlsx")
    wb.save(path)
    with zipfile.ZipFile(path) as z:
        styles = z.read("xl/styles.xml").decode()
    for fmt, _ in rows:
        assert 'numFmtId="%d"' % fmt in styles, fmt
    shown_csv(path, out("ooxml", "builtin-formats-shown.csv"))


def convert(path, target_ext, filter_name, target):
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + WORK + "/lo", "--convert-to",
                    target_ext + ":" + filter_name, "--outdir", WORK, path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    made = os.path.join(WORK, os.path.splitext(os.path.basename(path))[0] + "." + target_ext)
    assert os.path.exists(made), made
    shutil.move(made, target)


def make_ods(path, body, automatic_styles="", styles=""):
    ns = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
          'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
          'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2"')
    content = ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content ' + ns + '>'
               '<office:automatic-styles>' + automatic_styles + '</office:automatic-styles>'
               '<office:body><office:spreadsheet>' + body + '</office:spreadsheet></office:body>'
               '</office:document-content>')
    styles_xml = ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document-styles ' + ns + '>'
                  '<office:styles>' + styles + '</office:styles></office:document-styles>')
    manifest = ('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">'
                '<manifest:file-entry manifest:full-path="/" '
                'manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
                '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
                '<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>'
                '</manifest:manifest>')
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet")
        z.writestr("META-INF/manifest.xml", manifest, zipfile.ZIP_DEFLATED)
        z.writestr("content.xml", content, zipfile.ZIP_DEFLATED)
        z.writestr("styles.xml", styles_xml, zipfile.ZIP_DEFLATED)


# Positions beyond the old limits of the Excel 2003 XML reader (row 70,000, column 300) and a
# sheet of 1,500 columns in OpenDocument, both written by LibreOffice.
EXCELXML_HEAD = ('<?xml version="1.0"?>\n<?mso-application progid="Excel.Sheet"?>\n'
                 '<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"\n'
                 ' xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet">\n')


# LibreOffice's export to this format fails on today's sheet sizes: the files are written by
# hand, and LibreOffice reads them back (as CSV) to confirm what they hold.
def excelxml(name, body):
    path = out("excelxml", name)
    with open(path, "w") as f:
        f.write(EXCELXML_HEAD + body + "</Workbook>\n")
    return path


def make_limits():
    far = excelxml("far.xml",
                   ' <Worksheet ss:Name="Rows"><Table>\n'
                   '  <Row><Cell><Data ss:Type="String">first</Data></Cell></Row>\n'
                   '  <Row ss:Index="70000"><Cell ss:Index="300"><Data ss:Type="Number">42</Data></Cell></Row>\n'
                   '  <Row ss:Index="1048576"><Cell><Data ss:Type="Number">7</Data></Cell></Row>\n'
                   ' </Table></Worksheet>\n'
                   ' <Worksheet ss:Name="Cols"><Table>\n'
                   '  <Row><Cell ss:Index="16384"><Data ss:Type="String">last column</Data></Cell></Row>\n'
                   ' </Table></Worksheet>\n')
    # Each sheet to its own CSV file (the last option: -1).
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + WORK + "/lo", "--convert-to",
                    "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true,false,false,-1",
                    "--outdir", WORK, far], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    rows = open(os.path.join(WORK, "far-Rows.csv")).read().splitlines()
    assert len(rows) == 1048576, len(rows)
    assert rows[0].startswith("first"), rows[0][:20]
    assert rows[69999].split(",")[299] == "42"
    assert rows[1048575].split(",")[0] == "7"
    cols = open(os.path.join(WORK, "far-Cols.csv")).read().splitlines()
    assert cols[0].split(",")[16383] == "last column"
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Wide"
    for c in range(1, 1501):
        ws.cell(row=1, column=c, value=c)
    src = os.path.join(WORK, "wide.xlsx")
    wb.save(src)
    convert(src, "ods", "calc8", out("ods", "wide.ods"))
    # A value repeated over a billion columns: kept up to the last column, the rest logged.
    make_ods(out("ods", "repeat-huge.ods"),
             '<table:table table:name="Huge"><table:table-row>'
             '<table:table-cell office:value-type="float" office:value="7" '
             'table:number-columns-repeated="1073741824"><text:p>7</text:p></table:table-cell>'
             '</table:table-row></table:table>')


# A damaged Excel 2003 XML workbook: cut in the middle, or with a DOCTYPE declaration.
def make_damaged_excelxml():
    rows = "".join('  <Row><Cell><Data ss:Type="String">row %d</Data></Cell>'
                   '<Cell><Data ss:Type="Number">%d</Data></Cell></Row>\n' % (r, r) for r in range(1, 41))
    body = ' <Worksheet ss:Name="Data"><Table>\n' + rows + ' </Table></Worksheet>\n'
    whole = (EXCELXML_HEAD + body + "</Workbook>\n").encode()
    open(out("excelxml", "truncated.xml"), "wb").write(whole[:len(whole) // 2])
    # An external DTD that declares the entity the text uses: the XML layer loads none.
    decl_end = whole.index(b"?>") + 2
    doctype = b'\n<!DOCTYPE Workbook SYSTEM "workbook.dtd">'
    body = whole[decl_end:].replace(b"row 7<", b"row&nbsp;7<")
    open(out("excelxml", "doctype.xml"), "wb").write(whole[:decl_end] + doctype + body)


# OpenDocument without a "Default" cell style: unstyled numbers next to a date-styled one; text
# kept in office:string-value only.
def make_ods_styles_and_strings():
    auto = ('<number:date-style style:name="N37"><number:day/><number:text>.</number:text><number:month/>'
            '<number:text>.</number:text><number:year number:style="long"/></number:date-style>'
            '<style:style style:name="ce1" style:family="table-cell" style:data-style-name="N37"/>')
    make_ods(out("ods", "no-default-style.ods"),
             '<table:table table:name="S"><table:table-row>'
             '<table:table-cell office:value-type="float" office:value="1.5"><text:p>1.5</text:p></table:table-cell>'
             '<table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="2021-07-04">'
             '<text:p>04.07.2021</text:p></table:table-cell></table:table-row><table:table-row>'
             '<table:table-cell office:value-type="float" office:value="7"><text:p>7</text:p></table:table-cell>'
             '<table:table-cell office:value-type="string" office:string-value="only here"/>'
             '</table:table-row></table:table>', auto)


# Office Open XML inline strings made of runs, as some producers write them.
def make_inline_runs():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Inline"
    ws["A1"] = "placeholder"
    src = os.path.join(WORK, "inline.xlsx")
    wb.save(src)
    sheet = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
             '<row r="1"><c r="A1" t="inlineStr"><is><r><t>Hello</t></r>'
             '<r><rPr><b/></rPr><t xml:space="preserve"> world</t></r></is></c>'
             '<c r="B1" t="inlineStr"><is><t>plain</t></is></c></row>'
             '</sheetData></worksheet>')
    path = out("ooxml", "inline-runs.xlsx")
    with zipfile.ZipFile(src) as zin, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename == "xl/worksheets/sheet1.xml":
                data = sheet.encode()
            zout.writestr(item, data)
    check = openpyxl.load_workbook(path).active
    assert check["A1"].value == "Hello world", check["A1"].value
    assert check["B1"].value == "plain"


# A plain table as LibreOffice writes it: every row padded to the last column, the table padded
# with empty rows; a cell of two lines; a formula whose result is a percentage.
def make_lo_plain():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Plain"
    ws.append(["Name", "Note", "Share"])
    ws.append(["a", "line1\nline2", 1])
    ws.append(["b", "x", "=B3/4"])
    ws["B3"] = 1
    ws["C3"].number_format = "0%"
    src = os.path.join(WORK, "lo-plain.xlsx")
    wb.save(src)
    convert(src, "ods", "calc8", out("ods", "lo-plain.ods"))


# Number formats whose texts must be as spreadsheets show them: at most 15 significant digits,
# signed exponents, closest fractions.
def make_number_texts():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Numbers"
    rows = [("0.0000000000", 1234567.1), ("0", 1e300), ("0.00", 123456789012345678.0),
            ("General", 2999999999999997), ("General", 12345678901234567), ("General", 1.5e-20),
            ("# ??/??", 3.14159), ("# ?/?", 0.75), ("# ??/??", 0.5), ("?/?", 0.3)]
    for i, (fmt, value) in enumerate(rows, start=1):
        ws.cell(row=i, column=1, value=fmt)
        c = ws.cell(row=i, column=2, value=value)
        c.number_format = fmt
    path = out("ooxml", "number-texts.xlsx")
    wb.save(path)
    shown_csv(path, out("ooxml", "number-texts-shown.csv"))


make_builtin_formats()
make_number_texts()
make_limits()
make_damaged_excelxml()
make_ods_styles_and_strings()
make_inline_runs()
make_lo_plain()
shutil.rmtree(WORK)
