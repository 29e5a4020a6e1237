#!/usr/bin/python3
"""Writes the import benchmark's data: an .xlsx of ROWS rows x 10 columns (whole numbers,
decimals, dates, date-times and shared-string texts, as a user's export holds them) and the
same rows as a CSV for LOAD DATA (dates as YYYY-MM-DD, date-times as YYYY-MM-DD HH:MM:SS, \\N
never needed). The sheet is written directly as SpreadsheetML, one shared-string table and one
style sheet with a date and a date-time format, so a million rows take seconds.

usage: make-million.py OUT.xlsx OUT.csv [ROWS]
"""
import datetime
import sys
import zipfile

HEADER = ["id", "qty", "price", "order_date", "customer", "city", "stamp", "amount", "status", "note"]
EPOCH = datetime.date(1899, 12, 30)
BASE = datetime.date(2015, 1, 1)


def rows(n):
    customers = ["Customer %04d" % i for i in range(1000)]
    cities = ["City %02d \u00e9t\u00e9" % i for i in range(50)]
    statuses = ["open", "shipped", "paid", "returned", "cancelled"]
    notes = ["Note %05d" % i for i in range(10000)]
    for r in range(1, n + 1):
        day = (r * 13) % 3650
        minute = (r * 37) % (24 * 60)
        d = BASE + datetime.timedelta(days=day)
        yield (r, (r * 7) % 1000, ((r * 37) % 100000) / 100.0, d, customers[r % 1000], cities[(r // 7) % 50],
               (d, minute), (r % 20000) * 1.5, statuses[(r // 3) % 5], notes[(r * 11) % 10000])


def col(c):
    return chr(ord("A") + c)


def string_table():
    """The shared strings in order of first use, and the function that gives a text's index."""
    strings, index = [], {}

    def sst(text):
        i = index.get(text)
        if i is None:
            i = index[text] = len(strings)
            strings.append(text)
        return i

    return strings, sst


def main():
    xlsx, csv = sys.argv[1], sys.argv[2]
    n = int(sys.argv[3]) if len(sys.argv) > 3 else 1000000
    strings, sst = string_table()
    sheet = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
             '<dimension ref="A1:J%d"/><sheetData>' % (n + 1)]
    sheet.append('<row r="1">' + "".join('<c r="%s1" t="s"><v>%d</v></c>' % (col(c), sst(h))
                                          for c, h in enumerate(HEADER)) + "</row>")
    with open(csv, "w", encoding="utf-8", newline="") as out:
        out.write(",".join(HEADER) + "\n")
        for r, (id_, qty, price, d, cust, city, (sd, minute), amount, status, note) in enumerate(rows(n), 2):
            serial = (d - EPOCH).days
            stamp = (sd - EPOCH).days + minute / 1440.0
            sheet.append(
                '<row r="%d"><c r="A%d"><v>%d</v></c><c r="B%d"><v>%d</v></c><c r="C%d"><v>%r</v></c>'
                '<c r="D%d" s="1"><v>%d</v></c><c r="E%d" t="s"><v>%d</v></c><c r="F%d" t="s"><v>%d</v></c>'
                '<c r="G%d" s="2"><v>%r</v></c><c r="H%d"><v>%r</v></c><c r="I%d" t="s"><v>%d</v></c>'
                '<c r="J%d" t="s"><v>%d</v></c></row>'
                % (r, r, id_, r, qty, r, price, r, serial, r, sst(cust), r, sst(city), r, stamp, r, amount, r,
                   sst(status), r, sst(note)))
            out.write("%d,%d,%r,%s,%s,%s,%s %02d:%02d:00,%r,%s,%s\n"
                      % (id_, qty, price, d.isoformat(), cust, city, sd.isoformat(), minute // 60, minute % 60,
                         amount, status, note))
    sheet.append("</sheetData></worksheet>")

    write_package(xlsx, sheet, strings, "yyyy\\-mm\\-dd\\ hh:mm", (), n * 4 + 10)


def write_package(path, sheet, strings, stamp_format, more_xf_formats, total):
    """Writes the package of one sheet "Orders": SHEET (the worksheet part's pieces) and the
    shared STRINGS, TOTAL of them used; cell styles 1 and 2 show a date and STAMP_FORMAT (format
    164), further ones the built-in formats in MORE_XF_FORMATS."""
    esc = lambda s: s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    xfs = [0, 14, 164] + list(more_xf_formats)
    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    parts = {
        "[Content_Types].xml":
            '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
            'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
            'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override '
            'PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.'
            'spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType='
            '"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName='
            '"/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.'
            'styles+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.'
            'openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>',
        "_rels/.rels":
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/'
            'package/2006/relationships"><Relationship Id="rId1" Type="%s/officeDocument" '
            'Target="xl/workbook.xml"/></Relationships>' % rel,
        "xl/workbook.xml":
            '<?xml version="1.0" encoding="UTF-8"?><workbook %s xmlns:r="%s"><sheets><sheet name="Orders" '
            'sheetId="1" r:id="rId1"/></sheets></workbook>' % (ns, rel),
        "xl/_rels/workbook.xml.rels":
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/'
            'package/2006/relationships"><Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/'
            'sheet1.xml"/><Relationship Id="rId2" Type="%s/styles" Target="styles.xml"/><Relationship '
            'Id="rId3" Type="%s/sharedStrings" Target="sharedStrings.xml"/></Relationships>' % (rel, rel, rel),
        "xl/styles.xml":
            '<?xml version="1.0" encoding="UTF-8"?><styleSheet %s><numFmts count="1"><numFmt numFmtId="164" '
            'formatCode="%s"/></numFmts><fonts count="1"><font><sz val="11"/><name '
            'val="Calibri"/></font></fonts><fills count="1"><fill><patternFill patternType="none"/></fill>'
            '</fills><borders count="1"><border/></borders><cellXfs count="%d">%s</cellXfs></styleSheet>'
            % (ns, stamp_format, len(xfs),
               "".join('<xf numFmtId="%d" fontId="0" fillId="0" borderId="0"%s/>'
                       % (f, ' applyNumberFormat="1"' if f else "") for f in xfs)),
    }
    sst_xml = ['<?xml version="1.0" encoding="UTF-8"?><sst %s count="%d" uniqueCount="%d">'
               % (ns, total, len(strings))]
    sst_xml += ["<si><t>%s</t></si>" % esc(s) for s in strings]
    sst_xml.append("</sst>")
    parts["xl/sharedStrings.xml"] = "".join(sst_xml)
    parts["xl/worksheets/sheet1.xml"] = "".join(sheet)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        for name, text in parts.items():
            z.writestr(name, text.encode("utf-8"))


if __name__ == "__main__":
    main()
