#!/usr/bin/python3
"""xlsx files whose declared used range (<dimension>) disagrees with the rows they hold.

openpyxl writes each workbook; only the ref of the sheet's <dimension> element is then changed
(or the element removed), byte for byte elsewhere, as writers that declare a stale range do.
Every file is read back with openpyxl, whose rows must be exactly the generated ones: the tests
compute the same rows (row i of the data holds i and i + 0.5, and a few cells named below).

Run by hand: /usr/bin/python3 tools/make-dimension-fixtures.py tests/data/source

  dim-short.xlsx   "Data": header id,half and 10,000 rows; dimension A1:B100.
  dim-absent.xlsx  the same rows without a dimension element.
  dim-onecell.xlsx "Data": header id and 5,000 rows in column A; dimension A1.
  dim-narrow.xlsx  "Data": header id,half and 10,000 rows; dimension A1:B10001, but data row
                   7,000 also holds "far" in column D.
"""
import os
import re
import sys

from openpyxl import load_workbook

from xlsx_fixtures import book, changed


def with_dimension(data, ref):
    def change(text):
        new = "" if ref is None else f'<dimension ref="{ref}"/>'
        text, n = re.subn(r'<dimension ref="[^"]*"\s*/>', new, text, count=1)
        assert n == 1, "openpyxl wrote no dimension"
        return text

    return changed(data, change)


def check(path, rows, columns, extra=None):
    ws = load_workbook(path)["Data"]
    got = [list(r) for r in ws.iter_rows(values_only=True)]
    width = max(columns, 4 if extra else 0)
    want = [(["id", "half"][:columns] + [None] * width)[:width]]
    for i in range(1, rows + 1):
        want.append(([i, i + 0.5][:columns] + [None] * width)[:width])
    if extra:
        want[7000][3] = extra[1]
    assert got == want, path


def main(out):
    cases = [
        ("dim-short.xlsx", 10000, 2, "A1:B100", None),
        ("dim-absent.xlsx", 10000, 2, None, None),
        ("dim-onecell.xlsx", 5000, 1, "A1", None),
        ("dim-narrow.xlsx", 10000, 2, "A1:B10001", ("D7001", "far")),
    ]
    for name, rows, columns, ref, extra in cases:
        path = os.path.join(out, name)
        with open(path, "wb") as f:
            f.write(with_dimension(book(rows, columns, extra), ref))
        check(path, rows, columns, extra)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
