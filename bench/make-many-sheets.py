#!/usr/bin/python3
"""A workbook of many small sheets for bench/many-sheets.sh (not a test fixture: only its size matters).

Writes an xlsx of SHEETS sheets named "s1" ... "sN" with Python's zipfile, each sheet a header
(id, label) and two rows, as a spreadsheet program writes them (content types, relationships,
workbook, one part per sheet, inline strings).

    bench/make-many-sheets.py OUT.xlsx [SHEETS]   (default 20000)
"""
import sys
import zipfile

out = sys.argv[1]
sheets = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def cell(ref, value):
    if isinstance(value, str):
        return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, value)
    return '<c r="%s"><v>%d</v></c>' % (ref, value)


def sheet(n):
    rows = [["id", "label"], [n * 10 + 1, "s%d row 1" % n], [n * 10 + 2, "s%d row 2" % n]]
    xml = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet %s>' % NS,
           '<dimension ref="A1:B3"/><sheetData>']
    for r, row in enumerate(rows, 1):
        xml.append('<row r="%d">%s%s</row>' % (r, cell("A%d" % r, row[0]), cell("B%d" % r, row[1])))
    xml.append("</sheetData></worksheet>")
    return "".join(xml)


with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    over = "".join('<Override PartName="/xl/worksheets/sheet%d.xml" ContentType="application/'
                   'vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' % n
                   for n in range(1, sheets + 1))
    z.writestr("[Content_Types].xml",
               '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/'
               'package/2006/content-types"><Default Extension="rels" ContentType="application/'
               'vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType='
               '"application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/'
               'vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>' + over + "</Types>")
    z.writestr("_rels/.rels",
               '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.'
               'org/package/2006/relationships"><Relationship Id="rId1" Type="%s/officeDocument" '
               'Target="xl/workbook.xml"/></Relationships>' % REL)
    z.writestr("xl/workbook.xml",
               '<?xml version="1.0" encoding="UTF-8"?><workbook %s xmlns:r="%s"><sheets>%s</sheets></workbook>'
               % (NS, REL, "".join('<sheet name="s%d" sheetId="%d" r:id="rId%d"/>' % (n, n, n)
                                   for n in range(1, sheets + 1))))
    z.writestr("xl/_rels/workbook.xml.rels",
               '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.'
               'org/package/2006/relationships">%s</Relationships>'
               % "".join('<Relationship Id="rId%d" Type="%s/worksheet" Target="worksheets/sheet%d.xml"/>'
                         % (n, REL, n) for n in range(1, sheets + 1)))
    for n in range(1, sheets + 1):
        z.writestr("xl/worksheets/sheet%d.xml" % n, sheet(n))
