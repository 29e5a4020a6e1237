#!/usr/bin/python3
"""Text files for reading a CSV file while its rows are imported, written by Python's csv module.

Run by hand: /usr/bin/python3 tools/make-text-stream-fixtures.py tests/data/source

  text-stream/Data.csv       a header (id, name, note) and 300 rows: names repeat (non-ASCII), each
                             note is its own quoted text with a comma and quotes; the line of id 50
                             has one field more, that of id 200 two more, that of id 120 one less.
  text-stream-wide/Data.csv  a header whose last (fourth) field is empty and 39 rows; the row of
                             id 30 has a value in that fourth field.
"""
import csv
import os
import sys


def write(path, rows):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="", encoding="utf-8") as f:
        csv.writer(f).writerows(rows)


def main(out):
    rows = [["id", "name", "note"]]
    for i in range(1, 301):
        row = [str(i), f"ñame {i % 7}", f'note {i}, "quoted"']
        if i == 50:
            row.append("extra 50")
        elif i == 200:
            row += ["x", "y"]
        elif i == 120:
            row = row[:2]
        rows.append(row)
    write(os.path.join(out, "text-stream", "Data.csv"), rows)

    rows = [["id", "name", "amount", ""]]
    for i in range(1, 40):
        rows.append([str(i), f"name {i}", str(i * 2.5), "beyond" if i == 30 else ""])
    write(os.path.join(out, "text-stream-wide", "Data.csv"), rows)

    # What the csv module reads back is what was written.
    with open(os.path.join(out, "text-stream", "Data.csv"), newline="", encoding="utf-8") as f:
        back = list(csv.reader(f))
    assert back[50] == ["50", "ñame 1", 'note 50, "quoted"', "extra 50"], back[50]
    assert len(back) == 301


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/data/source")
