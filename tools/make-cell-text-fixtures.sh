#!/bin/bash
# Fixtures of the workbook-reading tests in tests/app/cell_text_mysql_test.cpp, made by programs
# nobody here wrote, with the expected values from independent readers. Run by hand:
#   bash tools/make-cell-text-fixtures.sh
#   escapes-inline.xlsx  openpyxl: texts holding "_xHHHH_" escapes, written as inline strings
#   escapes-shared.xlsx  the same workbook with its inline strings moved into a shared-string
#                   table (a hand edit of the XML: openpyxl writes inline strings only, and
#                   LibreOffice and Gnumeric write no escapes); expected-escapes.csv is
#                   LibreOffice's CSV export of escapes-shared.xlsx, as hexadecimal UTF-8
#   formulas-no-value.xlsx  openpyxl: formulas, which it stores without a value
#   formulas-no-value.ods   odfpy: formulas without a value
#   all-sheets.xlsx openpyxl: four sheets of one table with their columns in other orders, one
#                   with a column the table lacks and one without a column;
#                   expected-all-sheets.csv holds openpyxl's reading of it
#   odd-names.xlsx  openpyxl's workbook with its sheet names changed in xl/workbook.xml to names
#                   Excel forbids (a hand edit: openpyxl, LibreOffice and Gnumeric refuse to
#                   write them); expected-odd-names.csv: openpyxl's reading before the edit
#   big-numfmt.xlsx openpyxl's workbook with its number format id changed to 100000 in
#                   xl/styles.xml (a hand edit: no writer gives ids past 65,535);
#                   expected-big-numfmt.csv: LibreOffice's CSV export "as shown"
#   bool-err.ods    LibreOffice's OpenDocument copy of an openpyxl workbook of booleans and
#                   formulas giving errors; expected-bool-err.csv: LibreOffice's export "as shown"
source "$(dirname "$0")/fixture-setup.sh"
CSV='csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true'

/usr/bin/python3 - "$OUT" <<'PY'
import re, sys, zipfile
from openpyxl import Workbook, load_workbook
out = sys.argv[1]

def rewrite(src, dst, edit):
    """Copies the package src to dst, each part through edit(name, bytes)."""
    zin = zipfile.ZipFile(src)
    zout = zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED)
    for info in zin.infolist():
        zout.writestr(info, edit(info.filename, zin.read(info.filename)))
    extra = edit(None, None)
    for name, data in (extra or {}).items():
        zout.writestr(name, data)
    zout.close()

# Escapes: Excel writes "_x000D_" for CR; "_x005F_" escapes the underscore of a text that looks
# like an escape; anything else that is not "_x" + 4 hex digits + "_" is plain text.
# (LibreOffice, the reader of the expected texts, decodes the escapes of control characters only:
# the cases keep to those.)
texts = ["a_x000D_b_x0009_c", "_x005F_x000D_", "one_x000A_two", "x_xZZZZ_y", "_x000D",
         "_x000G_", "plain_text"]
wb = Workbook()
ws = wb.active
ws.title = "Data"
ws.append(["id", "word"])
for i, t in enumerate(texts, 1):
    ws.append([i, t])
wb.save(out + "/escapes-inline.xlsx")
items = []
def to_shared(name, data):
    if name is None:
        body = "".join("<si><t>%s</t></si>" % t for t in items)
        return {"xl/sharedStrings.xml": '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.'
                'openxmlformats.org/spreadsheetml/2006/main" count="%d" uniqueCount="%d">%s</sst>'
                % (len(items), len(items), body)}
    if name == "xl/worksheets/sheet1.xml":
        def repl(m):
            items.append(m.group(2))
            return '<c r="%s" t="s"><v>%d</v></c>' % (m.group(1), len(items) - 1)
        return re.sub(r'<c r="([A-Z]+[0-9]+)" t="inlineStr"><is><t>(.*?)</t></is></c>', repl,
                      data.decode()).encode()
    if name == "[Content_Types].xml":
        return data.replace(b"</Types>", b'<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
                            b'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
    if name == "xl/_rels/workbook.xml.rels":
        return data.replace(b"</Relationships>", b'<Relationship Id="rIdSst" Type="http://schemas.openxml'
                            b'formats.org/officeDocument/2006/relationships/sharedStrings" '
                            b'Target="sharedStrings.xml"/></Relationships>')
    return data
rewrite(out + "/escapes-inline.xlsx", out + "/escapes-shared.xlsx", to_shared)

# Formulas that openpyxl stores without a value, beside plain values.
wb = Workbook()
ws = wb.active
ws.title = "Calc"
ws.append(["id", "result"])
ws.append([1, "=A2*2"])
ws.append([2, 5])
ws.append([3, "=A4+1"])
ws.append([4, "=SUM(A2:A5)"])
ws.append([5, "text"])
wb.save(out + "/formulas-no-value.xlsx")

# Sheet=ALL: the same table in four sheets.
wb = Workbook()
sheets = {
    "First": (["id", "name", "amount"], [[1, "one", 1.5], [2, "two", 2.5]]),
    "Swapped": (["name", "amount", "id"], [["three", 3.5, 3], ["four", 4.5, 4]]),
    "Extra": (["id", "note", "name", "amount"], [[5, "n5", "five", 5.5]]),
    "Short": (["amount", "id"], [[6.5, 6]]),
}
wb.remove(wb.active)
for title, (header, rows) in sheets.items():
    ws = wb.create_sheet(title)
    ws.append(header)
    for r in rows:
        ws.append(r)
wb.save(out + "/all-sheets.xlsx")
with open(out + "/expected-all-sheets.csv", "w") as f:
    for ws in load_workbook(out + "/all-sheets.xlsx"):
        header = [c.value for c in ws[1]]
        for row in ws.iter_rows(min_row=2, values_only=True):
            v = dict(zip(header, row))
            f.write("%s|%s|%s\n" % (v["id"], v.get("name", "NULL") or "NULL", v.get("amount", "NULL")))

# Sheet names Excel forbids, one sheet each, and an ordinary one.
names = {"S1": "Q?1", "S2": "Q1/Q2", "S3": "x[1]", "S4": "", "S5": "Plain"}
wb = Workbook()
wb.remove(wb.active)
for n, (key, name) in enumerate(names.items(), 1):
    ws = wb.create_sheet(key)
    ws.append(["id", "name"])
    ws.append([n, "row of " + (name or "(empty)")])
wb.save(out + "/odd-names-source.xlsx")
with open(out + "/expected-odd-names.csv", "w") as f:
    for ws in load_workbook(out + "/odd-names-source.xlsx"):
        for row in ws.iter_rows(min_row=2, values_only=True):
            f.write("%s|%s|%s\n" % (names[ws.title], row[0], row[1]))
def rename(name, data):
    if name == "xl/workbook.xml":
        text = data.decode()
        for key, new in names.items():
            text = text.replace('name="%s"' % key, 'name="%s"' % new.replace("&", "&amp;"))
        return text.encode()
    if name == "docProps/app.xml":
        text = data.decode()
        for key, new in names.items():
            text = text.replace(">%s<" % key, ">%s<" % new)
        return text.encode()
    return data
rewrite(out + "/odd-names-source.xlsx", out + "/odd-names.xlsx", rename)
import os
os.remove(out + "/odd-names-source.xlsx")

# A custom number format under an id past 65,535.
wb = Workbook()
ws = wb.active
ws.title = "Data"
ws.append(["id", "value"])
for i, v in enumerate([2.5, 1234.5678, -3], 1):
    ws.append([i, v])
    ws.cell(row=i + 1, column=2).number_format = "0.000"
wb.save(out + "/big-numfmt-source.xlsx")
def big_id(name, data):
    if name == "xl/styles.xml":
        text = data.decode()
        assert 'numFmtId="164"' in text
        return text.replace('numFmtId="164"', 'numFmtId="100000"').encode()
    return data
rewrite(out + "/big-numfmt-source.xlsx", out + "/big-numfmt.xlsx", big_id)
os.remove(out + "/big-numfmt-source.xlsx")

# Booleans and formulas giving errors, for LibreOffice to copy into OpenDocument.
wb = Workbook()
ws = wb.active
ws.title = "Data"
ws.append(["id", "value"])
for i, v in enumerate([True, False, "=1/0", "=SQRT(-1)", "=NA()", "=1=1", "text"], 1):
    ws.append([i, v])
wb.save(out + "/bool-err-source.xlsx")
PY

PYTHONPATH="$ROOT/tools" /usr/bin/python3 - "$OUT/formulas-no-value.ods" <<'PY'
import sys
from odf.opendocument import OpenDocumentSpreadsheet
from odf.table import Table, TableRow, TableCell
from odf.text import P
from odf_fixtures import number, row, text
doc = OpenDocumentSpreadsheet()
table = Table(name="Calc")
row(table, text("id"), text("result"))
row(table, number(1), TableCell(formula="of:=[.A2]*2"))
row(table, number(2), number(5))
row(table, number(3), TableCell(formula="of:=[.A4]+1"))
doc.spreadsheet.addElement(table)
doc.save(sys.argv[1])
PY

cd "$WORK"
$LO --convert-to "$CSV" --outdir "$WORK/escapes" "$OUT/escapes-shared.xlsx" >/dev/null 2>&1
check "$WORK/escapes/escapes-shared.csv"
/usr/bin/python3 - "$WORK/escapes/escapes-shared.csv" "$OUT/expected-escapes.csv" <<'PY'
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8", newline="")))[1:]
with open(sys.argv[2], "w") as f:
    for i, t in rows:
        f.write("%s|%s\n" % (i, t.encode("utf-8").hex().upper()))
PY

$LO --convert-to "$CSV" --outdir "$WORK/numfmt" "$OUT/big-numfmt.xlsx" >/dev/null 2>&1
check "$WORK/numfmt/big-numfmt.csv"
tail -n +2 "$WORK/numfmt/big-numfmt.csv" | tr ',' '|' > "$OUT/expected-big-numfmt.csv"

$LO --convert-to ods --outdir "$WORK/ods" "$OUT/bool-err-source.xlsx" >/dev/null 2>&1
check "$WORK/ods/bool-err-source.ods"
cp "$WORK/ods/bool-err-source.ods" "$OUT/bool-err.ods"
rm "$OUT/bool-err-source.xlsx"
$LO --convert-to "$CSV" --outdir "$WORK/boolcsv" "$OUT/bool-err.ods" >/dev/null 2>&1
check "$WORK/boolcsv/bool-err.csv"
tail -n +2 "$WORK/boolcsv/bool-err.csv" | tr ',' '|' > "$OUT/expected-bool-err.csv"
