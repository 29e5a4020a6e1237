#!/bin/bash
# Workbooks of the edge cases of choosing a sheet and reading cell texts, written by openpyxl,
# odfpy and LibreOffice into tests/data/source (run by hand; CI only reads the results):
#   sheet-quotes.xlsx  openpyxl: the sheets Q1 (row 1, "plain"), 'Q1' with its apostrophes
#   sheet-quotes.ods   (row 2, "quoted") and Solo (row 3, "solo"); the .ods the same by odfpy
#                      (LibreOffice refuses a sheet name that starts with an apostrophe).
#   hex-alone.xlsx     openpyxl: text cells of hexadecimal digits, one sheet per case: "alone"
#                      holds the text E5 as its only value.
#   duration-text.ods  LibreOffice's copy of openpyxl's workbook (Data: id, span formatted
#                      [h]:mm:ss; 1.5 days and 34.99999999999999 days): LibreOffice writes the
#                      second as office:time-value="PT840H0-1M59.999999999S" (Data!B3), which it
#                      cannot read back itself; the script checks that it did.
#   date-markers.xlsx  openpyxl: date texts in text cells, one sheet per case: "lastnull" ends
#                      with the NULL marker 00-00-0000, "nullif" with the NULLIF text "unknown".
#   zoned.xlsx         openpyxl: date-time texts with and without zones, each twice in a row
#                      (columns ts and dt), one sheet per case: "zfirst" (...Z, then ...+02:00),
#                      "ofirst" (the other way round) and "mixed" (zoned and plain ones).
#   blank-rows.xlsx    openpyxl: "Gap" holds rows 1-3 (a header and two rows) and one value at
#   blank-rows.ods     row 1,048,576; "Tight" two rows without a gap. The .ods is LibreOffice's
#   blank-rows.xls     copy; the .xls LibreOffice's copy of the same sheets with the far value at
#                      row 65,536, the last row of the format.
source "$(dirname "$0")/fixture-setup.sh"

/usr/bin/python3 - "$OUT" "$WORK" <<'PY'
import os
import sys

from odf.opendocument import OpenDocumentSpreadsheet
from odf.table import Table, TableCell, TableRow
from odf.text import P
from openpyxl import Workbook, load_workbook

out, work = sys.argv[1], sys.argv[2]


def xlsx(path, sheets):
    wb = Workbook()
    wb.remove(wb.active)
    for name, rows in sheets:
        ws = wb.create_sheet(name)
        for row in rows:
            ws.append(row)
    wb.save(path)
    # Read back: every sheet holds what was written.
    back = load_workbook(path)
    assert back.sheetnames == [n for n, _ in sheets], back.sheetnames
    return path


quotes = [("Q1", [["id", "name"], [1, "plain"]]), ("'Q1'", [["id", "name"], [2, "quoted"]]),
          ("Solo", [["id", "name"], [3, "solo"]])]
xlsx(os.path.join(out, "sheet-quotes.xlsx"), quotes)
doc = OpenDocumentSpreadsheet()
for name, rows in quotes:
    table = Table(name=name)
    for row in rows:
        tr = TableRow()
        for value in row:
            if isinstance(value, str):
                cell = TableCell(valuetype="string")
            else:
                cell = TableCell(valuetype="float", value=value)
            cell.addElement(P(text=str(value)))
            tr.addElement(cell)
        table.addElement(tr)
    doc.spreadsheet.addElement(table)
doc.save(os.path.join(out, "sheet-quotes.ods"))

xlsx(os.path.join(out, "hex-alone.xlsx"), [("alone", [["id", "v"], [1, "E5"]])])

xlsx(os.path.join(out, "date-markers.xlsx"),
     [("lastnull", [["id", "day"], [1, "2023-06-15"], [2, "2023-07-01"], [3, "00-00-0000"]]),
      ("nullif", [["id", "day"], [1, "2023-06-15"], [2, "2023-07-01"], [3, "unknown"]])])

zoned = {"zfirst": ["2023-06-15T10:20:30Z", "2023-06-15T10:20:30+02:00"],
         "ofirst": ["2023-06-15T10:20:30+02:00", "2023-06-15T10:20:30Z"],
         "mixed": ["2023-06-15T10:20:30+02:00", "2023-06-15T10:20:30", "2023-06-15T23:30:00-01:00",
                   "2023-06-15T10:20:30Z"]}
xlsx(os.path.join(out, "zoned.xlsx"),
     [(name, [["id", "ts", "dt"]] + [[i, t, t] for i, t in enumerate(texts, 1)]) for name, texts in zoned.items()])

span = Workbook()
ws = span.active
ws.title = "Data"
ws.append(["id", "span"])
for i, days in enumerate([1.5, 34.99999999999999], 1):
    ws.append([i, days])
    ws.cell(row=i + 1, column=2).number_format = "[h]:mm:ss"
span.save(os.path.join(work, "duration-text.xlsx"))


def gap_book(path, last_row):
    wb = Workbook()
    ws = wb.active
    ws.title = "Gap"
    for row in (["id", "v"], [1, "a"], [2, "b"]):
        ws.append(row)
    ws.cell(row=last_row, column=1, value=9)
    ws = wb.create_sheet("Tight")
    for row in (["id", "v"], [5, "e"], [6, "f"]):
        ws.append(row)
    wb.save(path)


gap_book(os.path.join(out, "blank-rows.xlsx"), 1048576)
gap_book(os.path.join(work, "blank-rows-65536.xlsx"), 65536)
PY

$LO --convert-to ods --outdir "$WORK" "$WORK/duration-text.xlsx" >/dev/null 2>&1
check "$WORK/duration-text.ods"
unzip -p "$WORK/duration-text.ods" content.xml | grep -q 'office:time-value="PT840H0-1M59.999999999S"' ||
  { echo "LibreOffice no longer writes the unreadable duration" >&2; exit 1; }
cp "$WORK/duration-text.ods" "$OUT/duration-text.ods"

$LO --convert-to ods --outdir "$WORK" "$OUT/blank-rows.xlsx" >/dev/null 2>&1
check "$WORK/blank-rows.ods"
cp "$WORK/blank-rows.ods" "$OUT/blank-rows.ods"
$LO --convert-to xls --outdir "$WORK" "$WORK/blank-rows-65536.xlsx" >/dev/null 2>&1
check "$WORK/blank-rows-65536.xls"
cp "$WORK/blank-rows-65536.xls" "$OUT/blank-rows.xls"
ls -l "$OUT"/sheet-quotes.* "$OUT"/hex-alone.xlsx "$OUT"/duration-text.ods "$OUT"/date-markers.xlsx \
  "$OUT"/zoned.xlsx "$OUT"/blank-rows.*
