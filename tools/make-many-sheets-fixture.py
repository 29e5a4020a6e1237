#!/usr/bin/python3
"""An xlsx of many sheets, for the run that imports one sheet of a workbook that has hundreds.

openpyxl writes "many-sheets.xlsx": 300 sheets named "s1" ... "s300", sheet "sN" holding the
header id,label and two rows: N * 10 + 1, "sN row 1" and N * 10 + 2, "sN row 2". The file is read
back with openpyxl, and the rows of sheet "s277" (the one the test imports) are written as
"expected-many-sheets.csv" (id,label, header first) from that reading.

Run by hand: /usr/bin/python3 tools/make-many-sheets-fixture.py tests/data/source
"""
import csv
import os
import sys

from openpyxl import Workbook, load_workbook

SHEETS = 300
WANTED = "s277"


def main(folder):
    book = Workbook(write_only=True)
    for n in range(1, SHEETS + 1):
        sheet = book.create_sheet("s%d" % n)
        sheet.append(["id", "label"])
        for r in (1, 2):
            sheet.append([n * 10 + r, "s%d row %d" % (n, r)])
    path = os.path.join(folder, "many-sheets.xlsx")
    book.save(path)

    back = load_workbook(path, read_only=True)
    assert back.sheetnames == ["s%d" % n for n in range(1, SHEETS + 1)], "sheet names"
    rows = [list(r) for r in back[WANTED].iter_rows(values_only=True)]
    assert rows == [["id", "label"], [2771, "s277 row 1"], [2772, "s277 row 2"]], rows
    with open(os.path.join(folder, "expected-many-sheets.csv"), "w", newline="") as out:
        csv.writer(out, lineterminator="\n").writerows(rows)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/data/source")
