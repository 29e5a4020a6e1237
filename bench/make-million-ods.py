#!/usr/bin/python3
"""Writes the import benchmark's rows (make-million.py) as an OpenDocument spreadsheet, the way
LibreOffice stores them (a value and its shown text per cell), so that content.xml of a million
rows is larger than 1 GiB: the reader must stream it.

usage: make-million-ods.py OUT.ods [ROWS]
"""
import importlib.util
import os
import sys
import zipfile

module_info = importlib.util.spec_from_file_location("million", os.path.join(os.path.dirname(__file__), "make-million.py"))
million = importlib.util.module_from_spec(module_info)
module_info.loader.exec_module(million)

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0" office:version="1.3"')


def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def num(v):
    text = repr(v) if isinstance(v, float) else str(v)
    if text.endswith(".0"):
        text = text[:-2]
    return ('<table:table-cell office:value-type="float" office:value="%s" calcext:value-type="float">'
            '<text:p>%s</text:p></table:table-cell>' % (text, text))


def string(s):
    return ('<table:table-cell office:value-type="string" calcext:value-type="string"><text:p>%s</text:p>'
            '</table:table-cell>' % esc(s))


def date(value, shown):
    return ('<table:table-cell office:value-type="date" office:date-value="%s" calcext:value-type="date">'
            '<text:p>%s</text:p></table:table-cell>' % (value, shown))


def start_package(z):
    """The entries an OpenDocument spreadsheet begins with, before its content.xml."""
    z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet",
               compress_type=zipfile.ZIP_STORED)
    z.writestr("META-INF/manifest.xml",
               '<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:'
               'opendocument:xmlns:manifest:1.0" manifest:version="1.3"><manifest:file-entry manifest:full-path="/" '
               'manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/><manifest:file-entry '
               'manifest:full-path="content.xml" manifest:media-type="text/xml"/></manifest:manifest>')


def main():
    out = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        start_package(z)
        with z.open("content.xml", "w", force_zip64=True) as f:
            f.write(('<?xml version="1.0" encoding="UTF-8"?><office:document-content %s><office:body>'
                     '<office:spreadsheet><table:table table:name="Orders">' % NS).encode())
            f.write(("<table:table-row>" + "".join(string(h) for h in million.HEADER) + "</table:table-row>").encode())
            piece = []
            for (id_, qty, price, d, cust, city, (sd, minute), amount, status, note) in million.rows(n):
                stamp = "%sT%02d:%02d:00" % (sd.isoformat(), minute // 60, minute % 60)
                piece.append("<table:table-row>" + num(id_) + num(qty) + num(price) +
                             date(d.isoformat(), d.strftime("%m/%d/%Y")) + string(cust) + string(city) +
                             date(stamp, stamp.replace("T", " ")) + num(amount) + string(status) + string(note) +
                             "</table:table-row>")
                if len(piece) == 10000:
                    f.write("".join(piece).encode())
                    piece = []
            f.write(("".join(piece) + "</table:table></office:spreadsheet></office:body></office:document-content>")
                    .encode())


if __name__ == "__main__":
    main()
