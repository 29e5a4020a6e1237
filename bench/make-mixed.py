#!/usr/bin/python3
"""Writes the mixed benchmark data: ROWS rows x 10 columns the way a user's export looks when it
is not friendly to a reader. Per row: an integer id; a short label drawn from 10,000 distinct
texts, some of them not ASCII; an amount with two decimals; a date; a date-time with seconds; a
note of about 30 characters with quotes and commas, different on every row; a second, signed
integer; a double with full 17-digit precision; a Boolean; an optional tag, empty on one row in
five.

  make-mixed.py xlsx OUT.xlsx ROWS   the sheet "Orders", every text a shared string (as Excel)
  make-mixed.py csv  OUT.csv  ROWS   the same rows for LOAD DATA and the CSV reader: the double as
                                     its 15 significant digits (what an import shows and stores),
                                     dates as YYYY-MM-DD, Booleans as TRUE/FALSE, notes quoted
  make-mixed.py csv17 OUT.csv ROWS   the same, the double with all the digits it needs (17 significant
                                     digits at most), as a user's own export holds it
  make-mixed.py ods  OUT.ods  ROWS   as LibreOffice stores it: a value and a shown text per cell,
                                     cell styles naming data styles, a content.xml above 1 GiB

The rows are a pure function of the row number, so the files agree with each other.
"""
import datetime
import importlib.util
import os
import sys
import zipfile

_spec = importlib.util.spec_from_file_location("million", os.path.join(os.path.dirname(__file__), "make-million.py"))
million = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(million)
_spec = importlib.util.spec_from_file_location("ods", os.path.join(os.path.dirname(__file__), "make-million-ods.py"))
ods = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(ods)

HEADER = ["id", "label", "amount", "order_date", "stamp", "note", "qty", "ratio", "flag", "tag"]
EPOCH = datetime.date(1899, 12, 30)
BASE = datetime.date(2012, 1, 1)
LABELS = [("Ärztebedarf %04d" % i if i % 9 == 0 else "Café %04d" % i if i % 13 == 0 else "Item %04d" % i)
          for i in range(10000)]
WORDS = ["rush", "hold", "gift", "call", "late", "fine"]
M64 = (1 << 64) - 1


def row(r):
    """Row r (1-based) as Python values; tag is None on one row in five."""
    day = (r * 13) % 4000
    second = (r * 7919) % 86400
    d = BASE + datetime.timedelta(days=day)
    h = (r * 0x9E3779B97F4A7C15 + 0x632BE59BD9B4E019) & M64
    h ^= h >> 29
    ratio = (h >> 11) * (1.0 / (1 << 53)) * 1000.0
    note = 'Ref %07d, "%s", box %d of %d' % (r, WORDS[r % 6], r % 40 + 1, r % 40 + 41)
    qty = ((r * 2654435761) % 2000000000) - 1000000000
    tag = None if r % 5 == 0 else "tag %03d" % (r % 997)
    return (r, LABELS[(r * 7919) % 10000], ((r * 104729) % 10000000) / 100.0, d, (d, second), note, qty, ratio,
            r % 3 == 0, tag)


def stamp_text(sd, second, sep=" "):
    return "%s%s%02d:%02d:%02d" % (sd.isoformat(), sep, second // 3600, second // 60 % 60, second % 60)


def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def write_csv(path, n, full=False):
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write(",".join(HEADER) + "\n")
        piece = []
        for r in range(1, n + 1):
            id_, label, amount, d, (sd, second), note, qty, ratio, flag, tag = row(r)
            piece.append('%d,%s,%r,%s,%s,"%s",%d,%s,%s,%s\n'
                         % (id_, label, amount, d.isoformat(), stamp_text(sd, second), note.replace('"', '""'), qty,
                            repr(ratio) if full else "%.15g" % ratio, "TRUE" if flag else "FALSE", tag if tag is not None else ""))
            if len(piece) == 10000:
                out.write("".join(piece))
                piece = []
        out.write("".join(piece))


def write_xlsx(path, n):
    strings, sst = million.string_table()

    def ref(c, r):
        return "%s%d" % (chr(ord("A") + c), r)

    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    sheet = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet %s>'
             '<dimension ref="A1:J%d"/><sheetData>' % (ns, n + 1)]
    sheet.append('<row r="1">' + "".join('<c r="%s" t="s"><v>%d</v></c>' % (ref(c, 1), sst(h))
                                          for c, h in enumerate(HEADER)) + "</row>")
    for r in range(1, n + 1):
        id_, label, amount, d, (sd, second), note, qty, ratio, flag, tag = row(r)
        x = r + 1
        cells = ['<c r="A%d"><v>%d</v></c>' % (x, id_),
                 '<c r="B%d" t="s"><v>%d</v></c>' % (x, sst(label)),
                 '<c r="C%d" s="3"><v>%r</v></c>' % (x, amount),
                 '<c r="D%d" s="1"><v>%d</v></c>' % (x, (d - EPOCH).days),
                 '<c r="E%d" s="2"><v>%r</v></c>' % (x, (sd - EPOCH).days + second / 86400.0),
                 '<c r="F%d" t="s"><v>%d</v></c>' % (x, sst(note)),
                 '<c r="G%d"><v>%d</v></c>' % (x, qty),
                 '<c r="H%d"><v>%r</v></c>' % (x, ratio),
                 '<c r="I%d" t="b"><v>%d</v></c>' % (x, 1 if flag else 0)]
        if tag is not None:
            cells.append('<c r="J%d" t="s"><v>%d</v></c>' % (x, sst(tag)))
        sheet.append('<row r="%d">%s</row>' % (x, "".join(cells)))
    sheet.append("</sheetData></worksheet>")
    # Cell style 3 shows two decimals (built-in format 2).
    million.write_package(path, sheet, strings, "yyyy\\-mm\\-dd\\ hh:mm:ss", (2,), n * 4)


ODS_NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
          'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
          'xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0" office:version="1.3"')
# The automatic styles LibreOffice writes for such a sheet: column and row styles, and cell styles
# naming a fixed-decimals style, a date style and a date-time style.
ODS_STYLES = (
    '<office:automatic-styles>'
    '<style:style style:name="co1" style:family="table-column"><style:table-column-properties '
    'fo:break-before="auto" style:column-width="0.889in"/></style:style>'
    '<style:style style:name="ro1" style:family="table-row"><style:table-row-properties style:row-height="0.178in" '
    'fo:break-before="auto" style:use-optimal-row-height="true"/></style:style>'
    '<number:number-style style:name="N2"><number:number number:decimal-places="2" number:min-decimal-places="2" '
    'number:min-integer-digits="1"/></number:number-style>'
    '<number:date-style style:name="N36" number:automatic-order="true"><number:year number:style="long"/>'
    '<number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text>'
    '<number:day number:style="long"/></number:date-style>'
    '<number:date-style style:name="N37"><number:year number:style="long"/><number:text>-</number:text>'
    '<number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/>'
    '<number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text>'
    '<number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/>'
    '</number:date-style>'
    '<style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default" '
    'style:data-style-name="N2"/>'
    '<style:style style:name="ce2" style:family="table-cell" style:parent-style-name="Default" '
    'style:data-style-name="N36"/>'
    '<style:style style:name="ce3" style:family="table-cell" style:parent-style-name="Default" '
    'style:data-style-name="N37"/>'
    '</office:automatic-styles>')


def write_ods(path, n):
    def text(s):
        return ('<table:table-cell office:value-type="string" calcext:value-type="string"><text:p>%s</text:p>'
                '</table:table-cell>' % esc(s))

    def number(v, shown, style=""):
        return ('<table:table-cell%s office:value-type="float" office:value="%s" calcext:value-type="float">'
                '<text:p>%s</text:p></table:table-cell>' % (style, v, shown))

    def short(v):
        t = repr(v)
        return t[:-2] if t.endswith(".0") else t

    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        ods.start_package(z)
        with z.open("content.xml", "w", force_zip64=True) as f:
            f.write(('<?xml version="1.0" encoding="UTF-8"?><office:document-content %s>%s<office:body>'
                     '<office:spreadsheet><table:table table:name="Orders"><table:table-column table:style-name='
                     '"co1" table:number-columns-repeated="10" table:default-cell-style-name="Default"/>'
                     % (ODS_NS, ODS_STYLES)).encode())
            f.write(('<table:table-row table:style-name="ro1">' + "".join(text(h) for h in HEADER)
                     + "</table:table-row>").encode())
            piece = []
            for r in range(1, n + 1):
                id_, label, amount, d, (sd, second), note, qty, ratio, flag, tag = row(r)
                b = "true" if flag else "false"
                piece.append(
                    '<table:table-row table:style-name="ro1">' + number(id_, id_) + text(label)
                    + number(short(amount), "%.2f" % amount, ' table:style-name="ce1"')
                    + '<table:table-cell table:style-name="ce2" office:value-type="date" office:date-value="%s" '
                      'calcext:value-type="date"><text:p>%s</text:p></table:table-cell>' % (d.isoformat(), d.isoformat())
                    + '<table:table-cell table:style-name="ce3" office:value-type="date" office:date-value="%s" '
                      'calcext:value-type="date"><text:p>%s</text:p></table:table-cell>'
                      % (stamp_text(sd, second, "T"), stamp_text(sd, second))
                    + text(note) + number(qty, qty) + number(repr(ratio), "%.15g" % ratio)
                    + '<table:table-cell office:value-type="boolean" office:boolean-value="%s" calcext:value-type='
                      '"boolean"><text:p>%s</text:p></table:table-cell>' % (b, b.upper())
                    + (text(tag) if tag is not None else "<table:table-cell/>") + "</table:table-row>")
                if len(piece) == 10000:
                    f.write("".join(piece).encode())
                    piece = []
            f.write(("".join(piece) + "</table:table></office:spreadsheet></office:body></office:document-content>")
                    .encode())


def main():
    kind, path = sys.argv[1], sys.argv[2]
    n = int(sys.argv[3]) if len(sys.argv) > 3 else 1000000
    {"csv": write_csv, "csv17": lambda p, n: write_csv(p, n, True), "xlsx": write_xlsx,
     "ods": write_ods}[kind](path, n)


if __name__ == "__main__":
    main()
