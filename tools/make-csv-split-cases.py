#!/usr/bin/python3
# The rows Python's csv module reads from the inputs of two tables in
# tests/spreadsheet/readers/csv_reader_test.cpp (CSVReaderTest.AWholeReadAndAReadForAnImportStoreTheSame
# and CSVParser.TakesWholeLinesAlikeWhereverAChunkEnds), printed for the tests' expected rows.
# Bytes that are not valid in the encoding, and NUL bytes, read as U+FFFD. Run by hand:
#   /usr/bin/python3 tools/make-csv-split-cases.py
import csv
import io

CASES = [
    (b'a,b,c\r\nx,"y\r\nz",w\r\n1,2\r\n"q""r",s,t,u,v\r\n,,,\r\nlast,"one",\r\n', "utf-8", ","),
    (b"a;b\nJos\xc3\xa9;\xffx\nZo\xc3\xab;ok\n", "utf-8", ";"),
    (b'a,b\n1,x\x00y\n2,"\x00"\n3,a longer line of plain text\n4,and another one of them\n', "utf-8", ","),
    ('id\tname\r\n1\tJos\u00e9\r\n2\t"tab\tin"\textra\r\n'.encode("utf-16"), "utf-16", "\t"),
    (b'"a""b";plain;"";"q;x";"line\nbreak";last\r\n1;2\nx\r"""";"\r\n"\n', "utf-8", ";"),
]

for data, encoding, delimiter in CASES:
    text = data.decode(encoding, errors="replace").replace("\x00", "\ufffd")
    print(repr(data))
    for row in csv.reader(io.StringIO(text, newline=""), delimiter=delimiter):
        print("   ", row)
