#!/bin/bash
# Fixtures of the date-value tests (tests/app/date_values_mysql_test.cpp), made by programs nobody
# here wrote, with the expected values from independent readers. Run by hand:
#   bash tools/make-date-value-fixtures.sh
#   datevalues.xlsx      openpyxl: a sheet per column kind (date, datetime, timestamp, time), each
#                        row one value under one of Excel's everyday formats, in the columns v
#                        (for the date/time column) and s (for a text column)
#   datevalues1904.xlsx  the same workbook in the 1904 date system
#   datevalues.xls, datevalues.ods
#                        LibreOffice's copies of datevalues.xlsx: BIFF8 and OpenDocument
#   datevalues-biff5.xls Gnumeric's BIFF5 (Excel 5.0/95) copy of datevalues.xlsx
#                        (xlrd reads every .xls back to openpyxl's values)
#   datevalues-xlwt.xls  xlwt: the same values and formats written by xlwt
#                        a sheet "gaps" of empty date cells among dates (one row fails),
#                        and a sheet "text" of date texts in the form dd.mm.yyyy with a date cell
#   expected-datevalues-<sheet>.csv
#                        id and the value openpyxl reads from datevalues.xlsx, as the column
#                        kind holds it: YYYY-MM-DD, YYYY-MM-DD HH:MM:SS, [-]H:MM:SS
#   datetexts.csv        Python's csv module: day-first date texts, one that a month-first
#                        reading would also take; expected-datetexts.csv is Python's reading of
#                        them by the form dd/mm/yyyy
#   expected-datevalues-shown.csv, expected-datevalues1904-shown.csv
#                        LibreOffice's CSV exports "as shown" of the sheets' s columns
source "$(dirname "$0")/fixture-setup.sh"

/usr/bin/python3 - "$OUT" <<'PY'
import datetime, sys
from openpyxl import Workbook
from openpyxl.utils.datetime import CALENDAR_MAC_1904
D, T, TD = datetime.datetime, datetime.time, datetime.timedelta
LONG = "[$-F800]dddd, mmmm dd, yyyy"
AMPM = "m/d/yyyy h:mm AM/PM"
SHEETS = {
    "date": [(D(1945, 5, 8), "d-mmm-yy"), (D(1945, 5, 8), "mm/dd/yy"), (D(2024, 3, 15), AMPM),
             (D(2024, 5, 8), "d-mmm"), (D(1999, 12, 1), "mmm-yy"), (D(1969, 7, 20), LONG),
             (D(2024, 2, 29), "yyyy-mm-dd"), (D(1900, 3, 1), "d-mmm-yy"), (D(2068, 1, 2), "mm/dd/yy")],
    "datetime": [(D(1945, 5, 8, 14, 30), AMPM), (D(1945, 5, 8), "d-mmm-yy"),
                 (D(2024, 2, 29, 23, 59, 59), "yyyy-mm-dd hh:mm:ss"), (D(2001, 9, 9, 1, 46, 40), LONG),
                 (D(1950, 1, 1, 12, 0), "mm/dd/yy hh:mm"), (D(2024, 5, 8, 6, 5), "d-mmm")],
    "timestamp": [(D(2024, 1, 15, 8, 5), AMPM), (D(1999, 12, 31), "d-mmm-yy"), (D(2030, 6, 1), "mmm-yy"),
                  (D(2012, 10, 20, 16, 0), LONG)],
    "time": [(TD(hours=30, minutes=15), "[h]:mm:ss"), (T(13, 45), "h:mm AM/PM"), (T(7, 8, 9), "h:mm:ss"),
             (TD(hours=50), "[h]:mm"), (TD(minutes=125, seconds=30), "[mm]:ss"), (T(23, 59, 59), "hh:mm:ss")],
}

# Texts in the session's own date format, and a date cell among them.
TEXTS = ["08.05.1945", D(2024, 2, 29), "31.12.1999"]

def build(path, mac):
    wb = Workbook()
    if mac:
        wb.epoch = CALENDAR_MAC_1904
    wb.remove(wb.active)
    # Empty date cells first and between, and an id that a TINYINT column refuses (its row fails
    # and the rows around it are sent again).
    ws = wb.create_sheet("gaps")
    ws.append(["id", "v"])
    for i, value in enumerate([None, D(2021, 12, 31), None, D(2020, 2, 29), D(1999, 1, 1)], 1):
        ws.append([300 if i == 4 else i, value])
        ws.cell(row=i + 1, column=2).number_format = "yyyy-mm-dd"
    ws = wb.create_sheet("text")
    ws.append(["id", "v"])
    for i, value in enumerate(TEXTS, 1):
        ws.append([i, value])
        ws.cell(row=i + 1, column=2).number_format = "dd.mm.yyyy"
    for name, rows in SHEETS.items():
        ws = wb.create_sheet(name)
        ws.append(["id", "v", "s"])
        for i, (value, fmt) in enumerate(rows, 1):
            ws.append([i, value, value])
            for col in (2, 3):
                ws.cell(row=i + 1, column=col).number_format = fmt
    wb.save(path)

out = sys.argv[1]
build(out + "/datevalues.xlsx", False)
build(out + "/datevalues1904.xlsx", True)

# The expected values: what openpyxl reads back from the file, as each column kind holds it.
from openpyxl import load_workbook
def text(kind, v):
    if isinstance(v, datetime.timedelta):
        secs = int(round(v.total_seconds()))
        return "%s%02d:%02d:%02d" % ("-" if secs < 0 else "", abs(secs) // 3600, abs(secs) // 60 % 60, abs(secs) % 60)
    if isinstance(v, datetime.time):
        return v.strftime("%H:%M:%S")
    if kind == "date":
        return v.date().isoformat()
    return v.strftime("%Y-%m-%d %H:%M:%S")
for name in ("datevalues.xlsx", "datevalues1904.xlsx"):
    wb = load_workbook(out + "/" + name)
    for kind in SHEETS:
        got = [text(kind, r[1].value) for r in wb[kind].iter_rows(min_row=2)]
        want = [text(kind, v) for v, _ in SHEETS[kind]]
        assert got == want, (name, kind, got, want)
wb = load_workbook(out + "/datevalues.xlsx")
for kind in SHEETS:
    with open(out + "/expected-datevalues-%s.csv" % kind, "w") as f:
        f.write("id,v\n")
        for r in wb[kind].iter_rows(min_row=2):
            f.write("%d,%s\n" % (r[0].value, text(kind, r[1].value)))

with open(out + "/expected-datevalues-gaps.csv", "w") as f:
    f.write("id,v\n")
    for r in wb["gaps"].iter_rows(min_row=2):
        if r[0].value < 128:
            f.write("%d,%s\n" % (r[0].value, "NULL" if r[1].value is None else r[1].value.date().isoformat()))
with open(out + "/expected-datevalues-text.csv", "w") as f:
    f.write("id,v\n")
    for r in wb["text"].iter_rows(min_row=2):
        v = r[1].value
        day = datetime.datetime.strptime(v, "%d.%m.%Y") if isinstance(v, str) else v
        f.write("%d,%s\n" % (r[0].value, day.date().isoformat()))

# A text file holds texts: its dates are read by the column's own format.
import csv
texts = ["5/8/1945", "31/12/1999", "1/2/2024"]
with open(out + "/datetexts.csv", "w", newline="") as f:
    w = csv.writer(f)
    w.writerow(["id", "v"])
    for i, t in enumerate(texts, 1):
        w.writerow([i, t])
with open(out + "/datetexts.csv", newline="") as f, open(out + "/expected-datetexts.csv", "w") as g:
    g.write("id,v\n")
    for row in list(csv.reader(f))[1:]:
        g.write("%s,%s\n" % (row[0], datetime.datetime.strptime(row[1], "%d/%m/%Y").date().isoformat()))

# xlwt writes the same values under the same formats (1900 system).
import xlwt
book = xlwt.Workbook()
for kind, rows in SHEETS.items():
    ws = book.add_sheet(kind)
    for c, h in enumerate(["id", "v", "s"]):
        ws.write(0, c, h)
    for i, (value, fmt) in enumerate(rows, 1):
        style = xlwt.easyxf(num_format_str=fmt)
        if isinstance(value, datetime.timedelta):
            value = value.total_seconds() / 86400.0
        ws.write(i, 0, i)
        ws.write(i, 1, value, style)
        ws.write(i, 2, value, style)
book.save(out + "/datevalues-xlwt.xls")
PY

for spec in "xls:MS Excel 97|datevalues.xls" "ods|datevalues.ods"; do
  filter=${spec%%|*}
  name=${spec##*|}
  rm -rf "$WORK/conv" && mkdir -p "$WORK/conv"
  $LO --convert-to "$filter" --outdir "$WORK/conv" "$OUT/datevalues.xlsx" >/dev/null 2>&1
  check "$WORK/conv/datevalues.${name##*.}"
  cp "$WORK/conv/datevalues.${name##*.}" "$OUT/$name"
done

ssconvert -T Gnumeric_Excel:excel_biff7 "$OUT/datevalues.xlsx" "$WORK/datevalues-biff5.xls" >/dev/null 2>&1
check "$WORK/datevalues-biff5.xls"
cp "$WORK/datevalues-biff5.xls" "$OUT/datevalues-biff5.xls"

# xlrd reads the .xls copies back to the values openpyxl wrote.
/usr/bin/python3 - "$OUT" <<'PY'
import csv, sys, xlrd
out = sys.argv[1]
for name in ("datevalues.xls", "datevalues-biff5.xls", "datevalues-xlwt.xls"):
    book = xlrd.open_workbook(out + "/" + name, formatting_info=name != "datevalues.xls")
    for kind in ("date", "datetime", "timestamp", "time"):
        want = [r[1] for r in list(csv.reader(open(out + "/expected-datevalues-%s.csv" % kind)))[1:]]
        sheet = book.sheet_by_name(kind)
        got = []
        for r in range(1, sheet.nrows):
            v = sheet.cell_value(r, 1)
            if kind == "time":
                secs = int(round(v * 86400))
                got.append("%02d:%02d:%02d" % (secs // 3600, secs // 60 % 60, secs % 60))
            else:
                t = xlrd.xldate_as_datetime(v, book.datemode)
                got.append(t.date().isoformat() if kind == "date" else t.strftime("%Y-%m-%d %H:%M:%S"))
        assert got == want, (name, kind, got, want)
PY

# The s columns as LibreOffice shows them, every sheet.
for src in datevalues datevalues1904; do
  rm -rf "$WORK/csv" && mkdir -p "$WORK/csv"
  $LO --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1' \
    --outdir "$WORK/csv" "$OUT/$src.xlsx" >/dev/null 2>&1
  : > "$OUT/expected-$src-shown.csv"
  for kind in date datetime timestamp time; do
    check "$WORK/csv/$src-$kind.csv"
    tail -n +2 "$WORK/csv/$src-$kind.csv" | sed "s/^/$kind,/" >> "$OUT/expected-$src-shown.csv"
  done
done
echo "written to $OUT"
