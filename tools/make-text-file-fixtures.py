#!/usr/bin/python3
# Text files as users have them (tests/app/text_files_mysql_test.cpp), made with Python's csv
# module, and the rows Python's csv module reads from each with the delimiter and the encoding
# it must be read with. Run by hand:
#   /usr/bin/python3 tools/make-text-file-fixtures.py
# Writes tests/data/source/text/*.csv|txt and tests/data/source/text/expected.txt, whose lines are
#   =<file>TAB<text the run's log must hold>TAB...  one per file, before its rows
#   <file>|<value>|<value>|...                     a row the table must hold (no "|" in values)
#   !<file>|<line>|<fields>|<header fields>|<value>|...  a line that must fail as its own row
import csv
import io
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "source", "text")
os.makedirs(OUT, exist_ok=True)


def rows_of(lines, n=30):
    return [[str(i), lines[i % len(lines)][0], lines[i % len(lines)][1]] for i in range(1, n + 1)]


def write_rows(name, rows, delimiter, encoding="utf-8", bom=False):
    buf = io.StringIO(newline="")
    csv.writer(buf, delimiter=delimiter, lineterminator="\r\n").writerows(rows)
    write_text(name, buf.getvalue(), encoding, bom)


def write_text(name, text, encoding="utf-8", bom=False):
    data = text.encode(encoding)
    if bom:
        data = "\ufeff".encode(encoding) + data
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


HEADER = ["a", "b", "c"]
# Each file: name, delimiter, encoding, log texts; the files are written above the table.
files = []

# Comma-separated, with ";" in the texts of every line.
write_rows("comma-semicolons.csv", [HEADER] + rows_of([("a;b", "x"), ("1;2;3", "y;z"), ("Smith; John", "q")]), ",")
files.append(("comma-semicolons.csv", ",", "utf-8", ['delimiter of this file is ","']))

# TAB-separated (Excel's "Text (Tab delimited)"), the first field holding "Smith, John".
write_rows("tab-commas.txt", [["name", "b", "c"]] + [[f"Smith, John {i}", f"{i},5", "x, y"] for i in range(1, 21)], "\t")
files.append(("tab-commas.txt", "\t", "utf-8", ["delimiter of this file is TAB"]))

# One odd line among the first ten: a row missing its last field, and a "Total" line.
rows = [HEADER] + rows_of([("one", "two"), ("three", "four")], 12)
rows[4] = rows[4][:2]
rows.append(["Total", "12"])
write_rows("odd-line.csv", rows, ",")
files.append(("odd-line.csv", ",", "utf-8",
              ['delimiter of this file is ","', "2 of the 14 lines sampled from this CSV file have another field count"]))

# A quote inside an unquoted field.
write_text("stray-quote.csv", "a,b,c\r\npipe,5\" long,1\r\nrod,7\" wide,2\r\nbar,\"quoted, with comma\",3\r\nnut,1/2\",4\r\n")
files.append(("stray-quote.csv", ",", "utf-8", ['delimiter of this file is ","']))

# Excel's "Unicode Text": UTF-16LE with a byte-order mark, TAB-separated; and a comma one.
uni = [HEADER] + rows_of([("Zürich, CH", "ü"), ("Ελλάδα", "日本")], 15)
write_rows("unicode-tab.txt", uni, "\t", "utf-16-le", bom=True)
files.append(("unicode-tab.txt", "\t", "utf-16", ["delimiter of this file is TAB"]))
write_rows("unicode-comma.csv", uni, ",", "utf-16-le", bom=True)
files.append(("unicode-comma.csv", ",", "utf-16", ['delimiter of this file is ","']))

# Japanese Excel's CSV: Shift-JIS (cp932), comma-separated; and a "|" one whose texts hold
# characters whose second byte is "|" (ポ is 83 7C).
jp = [HEADER] + rows_of([("東京都千代田区", "ソフト"), ("表計算ソフト", "データ"), ("ポスト", "能力")], 20)
write_rows("shift-jis.csv", jp, ",", "cp932")
files.append(("shift-jis.csv", ",", "cp932", ['delimiter of this file is ","', "read as cp932 (Shift-JIS)"]))
write_rows("shift-jis-pipe.txt", jp, "|", "cp932")
files.append(("shift-jis-pipe.txt", "|", "cp932", ['delimiter of this file is "|"', "read as cp932 (Shift-JIS)"]))

# "|"-separated, with commas and semicolons in the texts.
write_rows("pipe.csv", [HEADER] + rows_of([("a, b", "c; d"), ("e", "f, g; h")], 10), "|")
files.append(("pipe.csv", "|", "utf-8", ['delimiter of this file is "|"']))

# One column, a few of whose texts hold a comma.
write_rows("one-column.csv", [["a"]] + [[f"Smith, John {i}"] if i % 5 == 0 else [f"name {i}"] for i in range(1, 21)], ";")
files.append(("one-column.csv", ";", "utf-8", ["read as one column"]))

# One column whose lines far from the first hold ";" and ",": still one column (no delimiter splits
# most lines alike), to the last line. Python reads it with a delimiter that the file never holds.
rows = [["a"]] + [[f"name {i}"] for i in range(1, 31)]
rows[24] = ["Smith; John"]
rows[28] = ["x;y;z"]
rows[29] = ["p,q"]
write_rows("one-column-semicolons.csv", rows, "\x1f")
files.append(("one-column-semicolons.csv", "\x1f", "utf-8", ["read as one column"]))

# UTF-16 without a byte-order mark (a program that writes "UTF-16LE" as Python's codec does), told
# by its zero bytes: little-endian comma-separated, big-endian TAB-separated.
write_rows("utf16le-no-bom.csv", uni, ",", "utf-16-le")
files.append(("utf16le-no-bom.csv", ",", "utf-16-le", ['delimiter of this file is ","', "read as UTF-16LE"]))
write_rows("utf16be-no-bom.txt", uni, "\t", "utf-16-be")
files.append(("utf16be-no-bom.txt", "\t", "utf-16-be", ["delimiter of this file is TAB", "read as UTF-16BE"]))

# A name with an unquoted comma on line 31: 4 fields under a header of 3; line 12 is short.
rows = [HEADER] + [[str(i), f"name {i}", f"city {i}"] for i in range(1, 40)]
rows[30] = ["30", "Smith", "John", "city 30"]
rows[11] = ["11", "name 11"]
write_rows("ragged.csv", rows, ",")
files.append(("ragged.csv", ",", "utf-8", ["line 31: 4 fields, the header has 3"]))

# A NUL byte inside a field: replaced by U+FFFD, said in the log, the rest read.
write_text("nul.csv", "a,b,c\r\n1,ab\0cd,x\r\n2,ef,y\r\n3,gh,z\r\n")
files.append(("nul.csv", ",", "utf-8", ["NUL bytes in 1 fields of this CSV file were replaced by U+FFFD"]))

# The expected rows: Python's csv module reading each file with its delimiter and encoding.
out = []
for name, delimiter, encoding, said in files:
    out.append("=" + "\t".join([name] + said))
    with open(os.path.join(OUT, name), encoding=encoding, newline="") as f:
        read = list(csv.reader(f, delimiter=delimiter))
    header = len(read[0])
    for number, row in enumerate(read[1:], start=2):
        row = [v.replace("\0", "\ufffd") for v in row]
        assert not any("|" in v or "\n" in v for v in row), (name, row)
        if len(row) > header:
            out.append("!" + "|".join([name, str(number), str(len(row)), str(header)] + row))
        else:
            out.append("|".join([name] + row + [""] * (header - len(row))))
with open(os.path.join(OUT, "expected.txt"), "w", encoding="utf-8", newline="\n") as f:
    f.write("\n".join(out) + "\n")
