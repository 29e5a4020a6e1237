#!/usr/bin/python3
"""xlsx files whose columns do not fit the table they go to, and a sheet of fractions for a small
whole-number column: what the run says of them is what the tests check.

openpyxl writes each workbook; each is read back with openpyxl, whose cells must be exactly the
ones written (the tests use the same values).

Run by hand: /usr/bin/python3 tools/make-column-fixtures.py tests/data/source

  columns-wide.xlsx    "Data": header a,b,c,d,e and rows 1..5, 6..10.
  columns-corner.xlsx  "Data": one cell, XFD1048576 = "x" (the sheet is 16,384 columns wide).
  columns-offset.xlsx  "Data": a,b,c in C5:E5 and 1,2,3 in C6:E6 (columns A to E, rows 1 to 6).
  columns-order.xlsx   "Items": header qty,price and rows 3, 9.99 / 5, 20 / 7, 4.5.
  columns-rounded.xlsx "Data": header id,n and rows 1, 3 / 2, 127.5 / 3, 1.5 / 4, 2.5 / 5, -0.4.
"""
import os
import sys

from openpyxl import Workbook, load_workbook


def sheet_book(title, cells):
    wb = Workbook()
    ws = wb.active
    ws.title = title
    for ref, value in cells.items():
        ws[ref] = value
    return wb


def rows_book(title, rows):
    wb = Workbook()
    ws = wb.active
    ws.title = title
    for r in rows:
        ws.append(r)
    return wb


def cells_of(path, title):
    # The cells openpyxl read, without walking the 16,384 x 1,048,576 range of the corner sheet.
    ws = load_workbook(path)[title]
    return {c.coordinate: c.value for c in ws._cells.values() if c.value is not None}


def main(out):
    wide = [["a", "b", "c", "d", "e"], [1, 2, 3, 4, 5], [6, 7, 8, 9, 10]]
    order = [["qty", "price"], [3, 9.99], [5, 20], [7, 4.5]]
    rounded = [["id", "n"], [1, 3], [2, 127.5], [3, 1.5], [4, 2.5], [5, -0.4]]
    corner = {"XFD1048576": "x"}
    offset = {"C5": "a", "D5": "b", "E5": "c", "C6": 1, "D6": 2, "E6": 3}
    books = [
        ("columns-wide.xlsx", "Data", rows_book("Data", wide), None, wide),
        ("columns-corner.xlsx", "Data", sheet_book("Data", corner), corner, None),
        ("columns-offset.xlsx", "Data", sheet_book("Data", offset), offset, None),
        ("columns-order.xlsx", "Items", rows_book("Items", order), None, order),
        ("columns-rounded.xlsx", "Data", rows_book("Data", rounded), None, rounded),
    ]
    for name, title, wb, cells, rows in books:
        path = os.path.join(out, name)
        wb.save(path)
        if cells is not None:
            assert cells_of(path, title) == cells, path
        else:
            got = [list(r) for r in load_workbook(path)[title].iter_rows(values_only=True)]
            assert got == rows, path


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
