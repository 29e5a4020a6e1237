#!/usr/bin/python3
"""xlsx files whose shared-string table is used out of order, holds formatted runs, is cut short,
or is named past its end.

openpyxl writes "Data" (header id,word and ROWS rows, row i holding i and "w" + i in five
digits); LibreOffice converts it to xlsx, which gives a shared-string table in the order of first
use; then the table (and the sheet's string indexes) are changed as text, byte for byte
elsewhere. Every file is read back with openpyxl, whose rows must be the ones the tests expect.

Run by hand: /usr/bin/python3 tools/make-shared-string-fixtures.py tests/data/source

  sst-late.xlsx    the table reversed: the header names its last two items, row i its item
                   ROWS - i. openpyxl reads the rows as written.
  sst-runs.xlsx    every 700th word (w00001 first) is made of two runs, the second bold and
                   red, or italic: openpyxl reads the words as written.
  sst-badfont.xlsx sst-runs.xlsx with the size of w03501's second run "x": openpyxl cannot
                   read it.
  sst-cut.xlsx     (1,000 rows) the table cut off at nine tenths: openpyxl cannot read it.
  sst-cut-big.xlsx the same for ROWS rows.
  sst-beyond.xlsx  data row 4,000 names item 999999 of a table of ROWS + 2: openpyxl cannot
                   read it.
  sst-beyond-far.xlsx  the same at data row 19,000 of FAR_ROWS, farther than the rows read
                   ahead of an import.
"""
import io
import os
import re
import subprocess
import sys
import tempfile
import zipfile

from openpyxl import Workbook, load_workbook

ROWS = 4200  # more than the rows a first look takes, so that the rows stream
FAR_ROWS = 20000  # more than the rows read ahead of an import (16,384)


def written_by_libreoffice(rows, folder):
    wb = Workbook()
    ws = wb.active
    ws.title = "Data"
    ws.append(["id", "word"])
    for i in range(1, rows + 1):
        ws.append([i, "w%05d" % i])
    source = os.path.join(folder, "book-%d.xlsx" % rows)
    wb.save(source)
    out = os.path.join(folder, "out")
    subprocess.run(
        ["soffice", "-env:UserInstallation=file://" + os.path.join(folder, "profile"), "--headless",
         "--convert-to", "xlsx", "--outdir", out, source],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(out, os.path.basename(source)), "rb") as f:
        return f.read()


def changed(data, change):
    """The package with its table and sheet replaced by change(table, sheet)."""
    src = zipfile.ZipFile(io.BytesIO(data))
    table, sheet = change(src.read("xl/sharedStrings.xml").decode("utf-8"),
                          src.read("xl/worksheets/sheet1.xml").decode("utf-8"))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as dst:
        for info in src.infolist():
            part = src.read(info.filename)
            if info.filename == "xl/sharedStrings.xml":
                part = table.encode("utf-8")
            elif info.filename == "xl/worksheets/sheet1.xml":
                part = sheet.encode("utf-8")
            dst.writestr(info, part)
    return out.getvalue()


def items_of(table):
    m = re.search(r"(<sst[^>]*>)(.*)(</sst>)", table, re.S)
    return table[: m.start(2)], re.findall(r"<si>.*?</si>", m.group(2), re.S), table[m.end(2):]


def reversed_table(table, sheet):
    head, items, tail = items_of(table)
    n = len(items)
    sheet = re.sub(r'(t="s"[^>]*><v>)(\d+)(</v>)', lambda m: m.group(1) + str(n - 1 - int(m.group(2))) + m.group(3),
                   sheet)
    return head + "".join(reversed(items)) + tail, sheet


def runs(table, sheet):
    fonts = ['<rPr><b val="true"/><sz val="11"/><color rgb="FFFF0000"/><rFont val="Arial"/></rPr>',
             '<rPr><i val="true"/><sz val="12"/><rFont val="Liberation Serif"/></rPr>']

    def split(m):
        number = int(m.group(1))
        if number % 700 != 1:
            return m.group(0)
        return '<si><r><t xml:space="preserve">w0</t></r><r>%s<t xml:space="preserve">%04d</t></r></si>' % (
            fonts[number // 700 % 2], number)

    return re.sub(r'<si><t xml:space="preserve">w(\d{5})</t></si>', split, table), sheet


def bad_font(table, sheet):
    table, sheet = runs(table, sheet)
    item = '<r><rPr><i val="true"/><sz val="12"/><rFont val="Liberation Serif"/></rPr><t xml:space="preserve">3501</t>'
    assert table.count(item) == 1, "no run of w03501"
    return table.replace(item, item.replace('<sz val="12"/>', '<sz val="x"/>')), sheet


def cut(table, sheet):
    return table[: len(table) * 9 // 10], sheet


def beyond_at(row):
    def beyond(table, sheet):
        sheet, n = re.subn(r'(<c r="B%d"[^>]*t="s"[^>]*><v>)\d+(</v>)' % row, r"\g<1>999999\g<2>", sheet)
        assert n == 1, "no string cell B%d" % row
        return table, sheet
    return beyond


def check(path, rows):
    ws = load_workbook(path)["Data"]
    got = [list(r)[:2] for r in ws.iter_rows(values_only=True)]
    assert got == [["id", "word"]] + [[i, "w%05d" % i] for i in range(1, rows + 1)], path


def unreadable(path):
    try:
        load_workbook(path)["Data"]
    except Exception:
        return
    raise AssertionError(path + " reads")


def main(out):
    with tempfile.TemporaryDirectory() as folder:
        data = written_by_libreoffice(ROWS, folder)
        small = written_by_libreoffice(1000, folder)
        far = written_by_libreoffice(FAR_ROWS, folder)
    for name, source, change, rows in [("sst-late.xlsx", data, reversed_table, ROWS), ("sst-runs.xlsx", data, runs, ROWS),
                                       ("sst-badfont.xlsx", data, bad_font, None),
                                       ("sst-cut.xlsx", small, cut, None), ("sst-cut-big.xlsx", data, cut, None),
                                       ("sst-beyond.xlsx", data, beyond_at(4001), None),
                                       ("sst-beyond-far.xlsx", far, beyond_at(19001), None)]:
        path = os.path.join(out, name)
        with open(path, "wb") as f:
            f.write(changed(source, change))
        if rows:
            check(path, rows)
        else:
            unreadable(path)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
