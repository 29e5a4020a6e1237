#!/usr/bin/python3
"""Hand-made xlsx files for reading a sheet while its rows are imported.

Run by hand: /usr/bin/python3 tools/make-stream-fixtures.py tests/data/source
The parts are written as text so that the order of the rows (and of the elements around them)
is exactly what each case needs; openpyxl reads every file (checked when they are made).

  stream-rows.xlsx      sheet "Data": A1:C40, a header and 39 rows in order; sheet "After".
  stream-backwards.xlsx the same, but row 5 comes again after row 30 with other values.
  stream-wide.xlsx      the same as stream-rows, but row 30 has a value in column E.
"""
import os
import sys
import zipfile

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
</Types>"""
ROOT_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>"""
WORKBOOK = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="Data" sheetId="1" r:id="rId1"/><sheet name="After" sheetId="2" r:id="rId2"/></sheets>
</workbook>"""
WORKBOOK_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>
</Relationships>"""
SHEET = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<dimension ref="{dim}"/><sheetData>{rows}</sheetData></worksheet>"""


def cell(ref, value):
    if isinstance(value, str):
        return f'<c r="{ref}" t="inlineStr"><is><t>{value}</t></is></c>'
    return f'<c r="{ref}"><v>{value}</v></c>'


def row(r, values, first_col="A"):
    cells = "".join(cell(f"{chr(ord(first_col) + i)}{r}", v) for i, v in enumerate(values))
    return f'<row r="{r}">{cells}</row>'


def data_rows():
    rows = [row(1, ["id", "name", "amount"])]
    for r in range(2, 41):
        rows.append(row(r, [r - 1, f"name {r - 1}", (r - 1) * 2.5]))
    return rows


def write(path, sheet1):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        z.writestr("xl/workbook.xml", WORKBOOK)
        z.writestr("xl/_rels/workbook.xml.rels", WORKBOOK_RELS)
        z.writestr("xl/worksheets/sheet1.xml", sheet1)
        z.writestr("xl/worksheets/sheet2.xml", SHEET.format(dim="A1:A2", rows=row(1, ["x"]) + row(2, ["y"])))


def main(out):
    rows = data_rows()
    write(os.path.join(out, "stream-rows.xlsx"), SHEET.format(dim="A1:C40", rows="".join(rows)))
    back = rows[:30] + [row(5, [999, "changed", 0])] + rows[30:]
    write(os.path.join(out, "stream-backwards.xlsx"), SHEET.format(dim="A1:C40", rows="".join(back)))
    wide = list(rows)
    wide[29] = wide[29].replace("</row>", cell("E30", "beyond") + "</row>")
    write(os.path.join(out, "stream-wide.xlsx"), SHEET.format(dim="A1:C40", rows="".join(wide)))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
