#!/usr/bin/python3
# Makes the .xlsx fixtures of the Office Open XML reader tests and their expected dumps.
#
# Producers: python3-openpyxl (writes basic.xlsx), LibreOffice (rewrites it as lo.xlsx),
# Gnumeric ssconvert (rewrites it as gnumeric.xlsx). The dumps (*.expected) are read back with
# openpyxl. Hand-made packages (prefixed, pretty-printed, reordered, hostile) are written with
# zipfile. Run on a developer machine only:
#   /usr/bin/python3 tools/make-ooxml-fixtures.py
# needs libreoffice-calc-nogui, gnumeric and python3-openpyxl (never installed in CI).
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

import openpyxl
from openpyxl.comments import Comment
from openpyxl.worksheet.hyperlink import Hyperlink

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "ooxml")
WORK = tempfile.mkdtemp(prefix="ooxml-fixtures-")


def esc(s):
    return str(s).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def make_basic(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Data"
    ws.append(["Name", "Amount", "When", "Flag", "Share", "Code"])
    rows = [
        ("Alice", 12.5, datetime.datetime(2024, 3, 1), True, 0.25, "007"),
        ("Bob", -3, datetime.datetime(1999, 12, 31), False, 1.5, "A-1"),
        ("Ünïcödé €", 1e-7, datetime.datetime(2020, 1, 1, 13, 45, 10), True, 0, "x y"),
        ("", 123456789.125, datetime.datetime(1900, 3, 1), False, 0.005, "line1\nline2"),
    ]
    for r in rows:
        ws.append(list(r))
    for row in ws.iter_rows(min_row=2, max_row=5):
        row[1].number_format = "0.00"
        row[2].number_format = "yyyy-mm-dd"
        row[4].number_format = "0%"
        row[5].number_format = "@"
    ws["C4"].number_format = "yyyy-mm-dd hh:mm:ss"
    ws["H1"] = 42
    ws["H2"] = 3.14159
    ws["H3"] = "#N/A"
    ws["H3"].data_type = "e"
    ws.merge_cells("A7:C8")
    ws["A7"] = "merged"
    ws["A1"].hyperlink = "https://example.com/a?b=1"
    ws["B1"].hyperlink = Hyperlink(ref="B1", location="Other!B2")
    ws["A2"].comment = Comment("First note", "Tester")
    ws["D3"].comment = Comment("Two\nlines", "Tester")
    other = wb.create_sheet("Other")
    other["B2"] = "target"
    other["A1"] = 1
    other["C5"] = 2.5
    hidden = wb.create_sheet("Hidden")
    hidden.sheet_state = "hidden"
    hidden["A1"] = "secret"
    wb.save(path)


def convert(tool, src, dst):
    if os.path.exists(dst):
        os.remove(dst)
    if tool == "lo":
        outdir = os.path.join(WORK, "lo-out")
        os.makedirs(outdir, exist_ok=True)
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=file:///work/scratch/ooxml/lo",
                        "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", outdir, src],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        produced = os.path.join(outdir, os.path.splitext(os.path.basename(src))[0] + ".xlsx")
        if not os.path.exists(produced):
            sys.exit("LibreOffice made no output for " + src)
        shutil.move(produced, dst)
    else:
        subprocess.run(["ssconvert", src, dst], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not os.path.exists(dst):
            sys.exit("ssconvert made no output for " + src)


def dump(path):
    """One line per fact, tab-separated, as the tests read it."""
    wb = openpyxl.load_workbook(path, data_only=True)  # cached values: formulas are not read
    lines = []
    for ws in wb.worksheets:
        lines.append("sheet\t%s\t%s" % (esc(ws.title), ws.sheet_state))
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                v = c.value
                if isinstance(v, bool):
                    t, val = "b", "1" if v else "0"
                elif isinstance(v, datetime.datetime):
                    t, val = "d", v.strftime("%Y-%m-%d %H:%M:%S")
                elif isinstance(v, datetime.time):
                    t, val = "d", v.strftime("%H:%M:%S")
                elif isinstance(v, (int, float)):
                    t, val = "n", repr(float(v))
                elif c.data_type == "e":
                    t, val = "e", v
                else:
                    t, val = "s", v
                fmt = c.number_format if c.number_format != "General" else ""
                lines.append("cell\t%s\t%s\t%s\t%s\t%s" % (esc(ws.title), c.coordinate, t, esc(val), esc(fmt)))
                if c.hyperlink is not None:
                    target = c.hyperlink.target or ""
                    if c.hyperlink.location:
                        target = target + "#" + c.hyperlink.location
                    lines.append("link\t%s\t%s\t%s" % (esc(ws.title), c.coordinate, esc(target)))
                if c.comment is not None:
                    lines.append("comment\t%s\t%s\t%s" % (esc(ws.title), c.coordinate, esc(c.comment.text)))
        for m in ws.merged_cells.ranges:
            lines.append("merge\t%s\t%s" % (esc(ws.title), m.coord))
    return "\n".join(lines) + "\n"


# ---- hand-made packages ---------------------------------------------------------------------

CT = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>"""
WB_RELS = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>"""


def workbook_xml(prefix=""):
    p = prefix
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<%sworkbook xmlns%s="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            '<%ssheets><%ssheet name="S" sheetId="1" r:id="rId1"/></%ssheets></%sworkbook>'
            % (p, ":" + p[:-1] if p else "", p, p, p, p))


STYLES = """<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="1"><numFmt numFmtId="164" formatCode="0.000"/></numFmts>
<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>
<fills count="1"><fill><patternFill patternType="none"/></fill></fills>
<borders count="1"><border/></borders>
<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/><xf numFmtId="14" fontId="0" fillId="0" borderId="0" applyNumberFormat="1"/><xf numFmtId="164" fontId="0" fillId="0" borderId="0" applyNumberFormat="1"/></cellXfs>
</styleSheet>"""

SST = """<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>alpha</t></si><si><r><t>be</t></r><r><rPr><b/></rPr><t>ta</t></r></si></sst>"""

# The same cells in each variant: A1 shared "alpha", B1 1.5 with format 0.000, C1 a date,
# A2 rich "beta", B2 TRUE, A3 inline "gam"+"ma", column B wide, rows 1 to 3.
PLAIN_SHEET = ('<?xml version="1.0" encoding="UTF-8"?>'
               '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
               '<dimension ref="A1:C3"/><sheetFormatPr defaultRowHeight="15"/>'
               '<cols><col min="2" max="2" width="30" customWidth="1"/></cols>'
               '<sheetData>'
               '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="2"><v>1.5</v></c><c r="C1" s="1"><v>45000</v></c></row>'
               '<row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2" t="b"><v>1</v></c></row>'
               '<row r="3"><c r="A3" t="inlineStr"><is><t>gam</t><t>ma</t></is></c></row>'
               '</sheetData><mergeCells count="1"><mergeCell ref="B2:C3"/></mergeCells></worksheet>')


def prefixed(xml):
    xml = re.sub(r"<(/?)(?![?!])([A-Za-z]+)", r"<\1x:\2", xml)
    return xml.replace("xmlns=", "xmlns:x=")


def pretty(xml):
    return re.sub(r"><", ">\n  <", xml)


def reordered(xml):
    # cols, sheetFormatPr and dimension after sheetData
    head = re.search(r"<dimension.*?</cols>", xml).group(0)
    xml = xml.replace(head, "")
    return xml.replace("</worksheet>", head + "</worksheet>")


# Behaviours that the producers above do not show: sheets whose parts were renumbered, rows
# whose cells carry no reference, ISO dates, text and interval formats, errors, formulas,
# hyperlinks through the sheet's relationships and comments.
CASES_WB = ('<?xml version="1.0" encoding="UTF-8"?>'
            '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            '<workbookPr date1904="false"/><bookViews><workbookView activeTab="1"/></bookViews>'
            '<sheets><sheet name="First" sheetId="1" r:id="rId7"/><sheet name="Second" sheetId="2" r:id="rId8" state="veryHidden"/></sheets>'
            '<definedNames><definedName name="_xlnm.Print_Area" localSheetId="0">First!$A$1:$C$10,First!$E$1:$F$2</definedName>'
            '<definedName name="_xlnm.Print_Titles" localSheetId="x">First!$1:$2</definedName>'
            '<definedName name="_xlnm.Print_Titles" localSheetId="1">Second!$A:$B</definedName></definedNames></workbook>')
CASES_RELS = ('<?xml version="1.0" encoding="UTF-8"?>'
              '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
              '<Relationship Id="rId8" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
              '<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet2.xml"/></Relationships>')
CASES_STYLES = STYLES.replace('<cellXfs count="3">', '<cellXfs count="5">').replace(
    '</cellXfs>', '<xf numFmtId="49" fontId="0" fillId="0" borderId="0" applyNumberFormat="1"/>'
    '<xf numFmtId="46" fontId="0" fillId="0" borderId="0" applyNumberFormat="1"/></cellXfs>')
CASES_FIRST = ('<?xml version="1.0" encoding="UTF-8"?>'
               '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
               'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
               '<sheetData>'
               '<row r="10"><c><v>1</v></c><c t="s"><v>0</v></c></row>'
               '<row><c t="d"><v>2024-03-01T12:00:00</v></c><c s="3"><v>007</v></c><c s="4"><v>1.5</v></c>'
               '<c s="1"><v>45000</v></c></row>'
               '<row r="20"><c r="A20" t="e"><v>#N/A</v></c><c r="B20" t="e"/><c r="C20" t="n"/><c r="D20"/>'
               '<c r="E20"><f>6*7</f><v>42</v></c><c r="F20" t="b"><v>true</v></c><c r="G20" t="str"><v>s</v></c></row>'
               '</sheetData>'
               '<hyperlinks><hyperlink ref="A10" r:id="rId1"/><hyperlink ref="B10:C11" r:id="rId3" location="Second!A1"/>'
               '<hyperlink ref="A20" location="Second!B2" tooltip="tip"/></hyperlinks></worksheet>')
CASES_SECOND = ('<?xml version="1.0" encoding="UTF-8"?>'
                '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
                '<sheetViews><sheetView workbookViewId="0"><pane xSplit="1.5" ySplit="2" state="frozen"/></sheetView></sheetViews>'
                '<sheetData><row r="1"><c r="A1" t="s"><v>1</v></c></row></sheetData>'
                '<hyperlinks><hyperlink ref="A1" r:id="rId1"/></hyperlinks></worksheet>')
def sheet_rels(target, comments=None):
    rel = ('<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" '
           'Target="%s" TargetMode="External"/>' % target)
    rel += rel.replace('rId1', 'rId3')
    if comments:
        rel += ('<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" '
                'Target="../%s"/>' % comments)
    return ('<?xml version="1.0" encoding="UTF-8"?><Relationships '
            'xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' + rel + '</Relationships>')
CASES_COMMENTS = ('<?xml version="1.0" encoding="UTF-8"?>'
                  '<comments xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><authors><author>me</author></authors>'
                  '<commentList><comment ref="A10" authorId="0"><text><r><rPr><b/></rPr><t>me:</t></r><r><t xml:space="preserve">\nnote</t></r></text></comment>'
                  '<comment ref="B10" authorId="0"><text><t>plain</t></text></comment></commentList></comments>')


def make_cases(path):
    files = {
        "[Content_Types].xml": CT,
        "xl/_rels/workbook.xml.rels": CASES_RELS,
        "xl/workbook.xml": CASES_WB,
        "xl/styles.xml": CASES_STYLES,
        "xl/sharedStrings.xml": SST,
        "xl/worksheets/sheet2.xml": CASES_FIRST,
        "xl/worksheets/sheet1.xml": CASES_SECOND,
        "xl/worksheets/_rels/sheet2.xml.rels": sheet_rels("https://first.example/", "comments7.xml"),
        "xl/worksheets/_rels/sheet1.xml.rels": sheet_rels("https://second.example/"),
        "xl/comments7.xml": CASES_COMMENTS,
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in files.items():
            z.writestr(name, data)


def write_package(path, sheet, prefix="", extra=None, styles=STYLES, sst=SST, pretty_all=False):
    files = {
        "[Content_Types].xml": CT,
        "xl/_rels/workbook.xml.rels": WB_RELS,
        "xl/workbook.xml": workbook_xml(prefix),
        "xl/styles.xml": styles,
        "xl/sharedStrings.xml": sst,
        "xl/worksheets/sheet1.xml": sheet,
    }
    if prefix:
        files["xl/styles.xml"] = prefixed(styles)
        files["xl/sharedStrings.xml"] = prefixed(sst)
    if pretty_all:
        files = {k: (pretty(v) if k.startswith("xl/") and not k.startswith("xl/sharedStrings") else v)
                 for k, v in files.items()}
    files.update(extra or {})
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in files.items():
            z.writestr(name, data)


def hostile(name, sheet=None, styles=STYLES, raw=None):
    path = os.path.join(OUT, "hostile-" + name + ".xlsx")
    if raw:
        raw(path)
    else:
        write_package(path, sheet, styles=styles)


def zip_bomb(path):
    body = ('<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
            '<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>')
    bomb = body.replace("<sheetData>", "<sheetData>" + " " * (200 << 20))
    write_package(path, bomb)


def lying_size(path):
    write_package(path, PLAIN_SHEET)
    data = bytearray(open(path, "rb").read())
    # Declare the sheet part ten times smaller than it is, in the local and the central header.
    name = b"xl/worksheets/sheet1.xml"
    for sig, size_off in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
        pos = 0
        while True:
            pos = data.find(sig, pos)
            if pos < 0:
                break
            name_off = 30 if sig == b"PK\x03\x04" else 46
            nlen = int.from_bytes(data[pos + (26 if sig == b"PK\x03\x04" else 28):][:2], "little")
            if bytes(data[pos + name_off:pos + name_off + nlen]) == name:
                real = int.from_bytes(data[pos + size_off:pos + size_off + 4], "little")
                data[pos + size_off:pos + size_off + 4] = (real // 10).to_bytes(4, "little")
            pos += 4
    open(path, "wb").write(bytes(data))


def main():
    os.makedirs(OUT, exist_ok=True)
    basic = os.path.join(OUT, "basic.xlsx")
    make_basic(basic)
    convert("lo", basic, os.path.join(OUT, "lo.xlsx"))
    convert("gnumeric", basic, os.path.join(OUT, "gnumeric.xlsx"))
    for name in ("basic", "lo", "gnumeric"):
        with open(os.path.join(OUT, name + ".expected"), "w", encoding="utf-8") as f:
            f.write(dump(os.path.join(OUT, name + ".xlsx")))

    write_package(os.path.join(OUT, "form-plain.xlsx"), PLAIN_SHEET)
    write_package(os.path.join(OUT, "form-prefixed.xlsx"), prefixed(PLAIN_SHEET), prefix="x:")
    write_package(os.path.join(OUT, "form-pretty.xlsx"), pretty(PLAIN_SHEET), pretty_all=True)
    write_package(os.path.join(OUT, "form-reordered.xlsx"), reordered(PLAIN_SHEET))

    make_cases(os.path.join(OUT, "cases.xlsx"))
    hostile("zipbomb", raw=zip_bomb)
    hostile("lyingsize", raw=lying_size)
    laughs = ('<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa">'
              + "".join('<!ENTITY %s "%s">' % (chr(98 + i), ("&%s;" % chr(97 + i)) * 10) for i in range(8))
              + ']><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
              '<row r="1"><c r="A1" t="inlineStr"><is><t>&i;</t></is></c></row></sheetData></worksheet>')
    hostile("laughs", sheet=laughs)
    hostile("mergeall", sheet=PLAIN_SHEET.replace('ref="B2:C3"', 'ref="A1:XFD1048576"'))
    hostile("colsmax", sheet=PLAIN_SHEET.replace('<col min="2" max="2"', '<col min="1" max="2147483647"')
            .replace('<dimension ref="A1:C3"/>', ''))
    hostile("numfmtid", sheet=PLAIN_SHEET, styles=STYLES.replace('numFmtId="164" formatCode', 'numFmtId="2000000000" formatCode'))
    hostile("deep", sheet=PLAIN_SHEET.replace("<sheetData>", "<sheetData>" + "<row>" * 5000))
    hostile("badref", sheet=PLAIN_SHEET.replace('r="B1"', 'r="1B"'))
    shutil.rmtree(WORK, ignore_errors=True)


if __name__ == "__main__":
    main()
