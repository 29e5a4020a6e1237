#!/usr/bin/python3
# Text files as users have them (tests/app/text_files_mysql_test.cpp), made with Python's csv
# module, and the rows Python's csv module reads from each with the delimiter and the encoding
# it must be read with. Run by hand:
#   /usr/bin/python3 tools/make-text-file-fixtures.py
# Writes tests/data/source/text/*.csv|txt and tests/data/source/text/expected.txt, whose lines are
#   =<file>TAB<text the run's log must hold>TAB...  one per file, before its rows
#   <file>|<value>|<value>|...                     a row the table must hold (no "|" in values)
#   !<file>|<line>|<fields>|<header fields>|<value>|...  a line that must fail as its own row
# and tests/data/source/text/refused.txt, one line per file whose text is not in the encoding its
# byte-order mark names (a mark in front of text of another encoding, made with Python's codecs):
#   <file>TAB<the encoding the mark names>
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

# UTF-32 with its byte-order mark, both byte orders (Python's "utf-32" codec writes the mark in the
# machine's order, little-endian here), with a character beyond the first 65,536.
uni32 = [HEADER] + rows_of([("Zürich, CH", "ü"), ("Ελλάδα", "日本 \U0001F600")], 15)
write_rows("utf32le-bom.csv", uni32, ",", "utf-32-le", bom=True)
files.append(("utf32le-bom.csv", ",", "utf-32", ['delimiter of this file is ","']))
write_rows("utf32be-bom.txt", uni32, "\t", "utf-32-be", bom=True)
files.append(("utf32be-bom.txt", "\t", "utf-32", ["delimiter of this file is TAB"]))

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

# A byte-order mark in front of text of another encoding: UTF-8 behind UTF-16's marks (as a
# program that writes the mark of the file's old encoding before new text leaves it), UTF-16 of the
# other byte order, a Western code page and UTF-16 behind UTF-8's mark, UTF-8 behind UTF-32's mark.
refused = []
def refuse(name, mark, text, encoding, named):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(mark + text.encode(encoding))
    refused.append(name + "\t" + named)
buf = io.StringIO(newline="")
csv.writer(buf, delimiter=",", lineterminator="\r\n").writerows(uni)
uni_text = buf.getvalue()
buf = io.StringIO(newline="")
csv.writer(buf, delimiter=";", lineterminator="\r\n").writerows(
    [HEADER] + rows_of([("Zürich", "café"), ("Köln", "Größe")], 20))
western = buf.getvalue()
refuse("mark-utf16le-text-utf8.csv", b"\xff\xfe", uni_text, "utf-8", "UTF-16LE")
refuse("mark-utf16be-text-utf8.csv", b"\xfe\xff", uni_text, "utf-8", "UTF-16BE")
refuse("mark-utf16le-text-utf16be.csv", b"\xff\xfe", uni_text, "utf-16-be", "UTF-16LE")
refuse("mark-utf8-text-cp1252.csv", b"\xef\xbb\xbf", western, "cp1252", "UTF-8")
refuse("mark-utf8-text-utf16le.csv", b"\xef\xbb\xbf", uni_text, "utf-16-le", "UTF-8")
refuse("mark-utf32be-text-utf8.csv", b"\x00\x00\xfe\xff", uni_text, "utf-8", "UTF-32BE")
with open(os.path.join(OUT, "refused.txt"), "w", encoding="utf-8", newline="\n") as f:
    f.write("\n".join(refused) + "\n")
