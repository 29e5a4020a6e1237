#!/usr/bin/python3
"""Golden files of the delimited-text writer, made with Python's csv and codecs modules.

Run by hand: /usr/bin/python3 tools/make-writer-golden.py
Writes tests/data/writers/rows.<encoding tag>.csv: a header line and three rows, every value
in double quotes with inner quotes doubled, CR LF line ends, in each output encoding with the
byte-order mark that encoding's name asks for.
"""
import csv
import io
import os

HEADER = ["Id", 'Say "hi"', "Größe"]
ROWS = [
    ["1", 'a "quoted" word', "plain"],
    ["2", "comma, inside", "中文 😀"],
    ["3", "", "é"],
]
# tag: (codec, byte-order mark)
ENCODINGS = {
    "ansi": ("utf-8", b""),
    "utf8": ("utf-8", b""),
    "utf8bom": ("utf-8", b"\xef\xbb\xbf"),
    "utf16le": ("utf-16-le", b"\xff\xfe"),
    "utf16be": ("utf-16-be", b"\xfe\xff"),
}

out = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "writers")
os.makedirs(out, exist_ok=True)
text = io.StringIO(newline="")
w = csv.writer(text, quoting=csv.QUOTE_ALL, lineterminator="\r\n")
w.writerow(HEADER)
w.writerows(ROWS)
for tag, (codec, bom) in ENCODINGS.items():
    with open(os.path.join(out, "rows.%s.csv" % tag), "wb") as f:
        f.write(bom + text.getvalue().encode(codec))
