#!/bin/bash
# A workbook in the 1904 date system with dates before its epoch (negative serials, as xlwt
# and LibreOffice write them): openpyxl writes the xlsx, LibreOffice converts it to .xls (BIFF8,
# DATEMODE 1, serial -1401 for 1900-03-01), and LibreOffice's CSV export "as shown" of the .xls
# gives the expected texts (tests/data/source/expected-date1904.csv).
# Run by hand: bash tools/make-date1904-fixtures.sh
source "$(dirname "$0")/fixture-setup.sh"
/usr/bin/python3 - "$WORK/date1904.xlsx" <<'PY'
import datetime, sys
from openpyxl import Workbook
from openpyxl.utils.datetime import CALENDAR_MAC_1904
wb = Workbook()
wb.epoch = CALENDAR_MAC_1904
ws = wb.active
ws.title = "Dates"
ws.append(["id", "day"])
days = [datetime.date(1900, 3, 1), datetime.date(1900, 1, 1), datetime.date(1903, 12, 31),
        datetime.date(1904, 1, 2), datetime.date(2024, 2, 29)]
for i, d in enumerate(days, 1):
    ws.append([i, d])
    ws.cell(row=i + 1, column=2).number_format = "yyyy-mm-dd"
wb.save(sys.argv[1])
PY
$LO --convert-to xls --outdir "$WORK" "$WORK/date1904.xlsx" >/dev/null 2>&1
[ -s "$WORK/date1904.xls" ] || { echo "conversion failed" >&2; exit 1; }
cp "$WORK/date1904.xls" "$OUT/date1904.xls"
$LO --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true' --outdir "$WORK/csv" \
  "$OUT/date1904.xls" >/dev/null 2>&1
cp "$WORK/csv/date1904.csv" "$OUT/expected-date1904.csv"
