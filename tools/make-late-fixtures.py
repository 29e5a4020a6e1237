#!/usr/bin/python3
"""xlsx files whose sheet shows, only late in its rows, that it cannot be imported while it is read.

openpyxl writes each workbook ("Data": header id,half and 10,000 rows, row i holding i and
i + 0.5); then the sheet part is changed as text, byte for byte elsewhere. Every file is read back
with openpyxl, whose rows must be the ones the tests expect (named below).

Run by hand: /usr/bin/python3 tools/make-late-fixtures.py tests/data/source

  late-again.xlsx  data row 9,000 (sheet row 9,001) comes again after sheet row 9,500, holding
                   9,000 and 0: openpyxl reads that row as 9000, 0.
  late-wide-dim.xlsx  the declared used range is A1:D10001, wider than the cells (A:B).
"""
import os
import re
import sys

from openpyxl import load_workbook

from xlsx_fixtures import book, changed

ROWS = 10000


def row_again(text):
    # A second element for sheet row 9,001, after row 9,500's.
    m = re.search(r'<row r="9501"[^>]*>.*?</row>', text)
    assert m, "no row 9501"
    again = '<row r="9001"><c r="A9001" t="n"><v>9000</v></c><c r="B9001" t="n"><v>0</v></c></row>'
    return text[: m.end()] + again + text[m.end() :]


def wide_dimension(text):
    text, n = re.subn(r'<dimension ref="[^"]*"\s*/>', '<dimension ref="A1:D10001"/>', text, count=1)
    assert n == 1, "openpyxl wrote no dimension"
    return text


def check(path, want):
    ws = load_workbook(path)["Data"]
    got = [list(r)[:2] for r in ws.iter_rows(values_only=True)]
    assert got == want, path


def main(out):
    expected = [["id", "half"]] + [[i, i + 0.5] for i in range(1, ROWS + 1)]
    again = [list(r) for r in expected]
    again[9000] = [9000, 0]
    data = book(ROWS)
    for name, change, want in [("late-again.xlsx", row_again, again), ("late-wide-dim.xlsx", wide_dimension, expected)]:
        path = os.path.join(out, name)
        with open(path, "wb") as f:
            f.write(changed(data, change))
        check(path, want)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
