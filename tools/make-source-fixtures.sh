#!/bin/bash
# Makes the workbook fixtures of the Excel reader tests with programs nobody here wrote
# (openpyxl, LibreOffice, Gnumeric), and the expected display texts of every sheet from
# LibreOffice's CSV export "as shown". Run by hand on a machine that has them; CI only reads the
# committed results in tests/data/source:
#   book.xlsx        openpyxl's workbook: sheets Orders, Empty (no cells), Styled (formatting
#                    only), Notes (a header row only), More (narrower than Orders); Orders has
#                    formatted but empty rows and columns after its data
#   book-lo.xlsx     LibreOffice's xlsx of the same workbook
#   book-gnumeric.xlsx  Gnumeric's xlsx of it
#   book.ods         LibreOffice's OpenDocument file
#   book.xml         the same workbook in Excel 2003 XML, written here and checked by
#                    LibreOffice's reading of it
#   book.html        Gnumeric's HTML export (one table per sheet)
#   orders.csv       LibreOffice's CSV of the Orders sheet (as shown, semicolons)
#   expected-<sheet>.csv  LibreOffice's CSV export, as shown, of each sheet of book.ods
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=${WORK:-$(mktemp -d)}
LO="soffice --headless -env:UserInstallation=file://$WORK/lo"
OUT=$ROOT/tests/data/source
mkdir -p "$OUT"

/usr/bin/python3 - "$WORK/book.xlsx" <<'PY'
import sys, datetime
from openpyxl import Workbook
from openpyxl.styles import PatternFill
fill = PatternFill("solid", fgColor="FFFF00")
wb = Workbook()
ws = wb.active
ws.title = "Orders"
ws.append(["Order ID", "Customer", "Order Date", "Amount"])
rows = [(1, "Ann", datetime.date(2021, 3, 4), 12.5),
        (2, "Bob \u00c7elik", datetime.date(2021, 12, 31), 7),
        (3, None, None, 1000),
        (4, "Dee", datetime.date(2020, 2, 29), -0.75)]
for r in rows:
    ws.append(list(r))
for r in range(2, 6):
    ws.cell(row=r, column=3).number_format = "yyyy-mm-dd"
# Padding after the data: styled empty cells below and to the right.
for r in range(8, 12):
    for c in range(1, 7):
        ws.cell(row=r, column=c).fill = fill
ws.cell(row=2, column=8).fill = fill
ws.row_dimensions[20].height = 30
wb.create_sheet("Empty")
st = wb.create_sheet("Styled")
for r in range(1, 4):
    st.cell(row=r, column=2).fill = fill
notes = wb.create_sheet("Notes")
notes.append(["Note ID", "Text"])
more = wb.create_sheet("More")
more.append(["Order ID", "Customer", "Order Date"])
more.append([5, "Eve", "late"])
more.append([6, "Fay", None])
more.append([None, None, "x"])
wb.save(sys.argv[1])
PY

check() { [ -s "$1" ] || { echo "conversion failed: $1" >&2; exit 1; }; }
cp "$WORK/book.xlsx" "$OUT/book.xlsx"
$LO --convert-to ods --outdir "$WORK" "$WORK/book.xlsx" >/dev/null 2>&1
check "$WORK/book.ods"; cp "$WORK/book.ods" "$OUT/book.ods"
mkdir -p "$WORK/lo-xlsx"
$LO --convert-to 'xlsx:Calc MS Excel 2007 XML' --outdir "$WORK/lo-xlsx" "$WORK/book.ods" >/dev/null 2>&1
check "$WORK/lo-xlsx/book.xlsx"; cp "$WORK/lo-xlsx/book.xlsx" "$OUT/book-lo.xlsx"
ssconvert "$WORK/book.xlsx" "$WORK/book-gnumeric.xlsx" >/dev/null 2>&1
check "$WORK/book-gnumeric.xlsx"; cp "$WORK/book-gnumeric.xlsx" "$OUT/book-gnumeric.xlsx"
# LibreOffice's Excel 2003 XML export fails on some builds, and Gnumeric has none: this one is
# written here, and LibreOffice's reading of it must give the same texts as book.ods.
cat > "$OUT/book.xml" <<'XML'
<?xml version="1.0"?>
<?mso-application progid="Excel.Sheet"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"
 xmlns:o="urn:schemas-microsoft-com:office:office"
 xmlns:x="urn:schemas-microsoft-com:office:excel"
 xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet">
 <Styles>
  <Style ss:ID="Default" ss:Name="Normal"/>
  <Style ss:ID="date"><NumberFormat ss:Format="yyyy\-mm\-dd"/></Style>
  <Style ss:ID="fill"><Interior ss:Color="#FFFF00" ss:Pattern="Solid"/></Style>
 </Styles>
 <Worksheet ss:Name="Orders">
  <Table>
   <Row><Cell><Data ss:Type="String">Order ID</Data></Cell><Cell><Data ss:Type="String">Customer</Data></Cell><Cell><Data ss:Type="String">Order Date</Data></Cell><Cell><Data ss:Type="String">Amount</Data></Cell></Row>
   <Row><Cell><Data ss:Type="Number">1</Data></Cell><Cell><Data ss:Type="String">Ann</Data></Cell><Cell ss:StyleID="date"><Data ss:Type="DateTime">2021-03-04T00:00:00.000</Data></Cell><Cell><Data ss:Type="Number">12.5</Data></Cell><Cell ss:Index="8" ss:StyleID="fill"/></Row>
   <Row><Cell><Data ss:Type="Number">2</Data></Cell><Cell><Data ss:Type="String">Bob Çelik</Data></Cell><Cell ss:StyleID="date"><Data ss:Type="DateTime">2021-12-31T00:00:00.000</Data></Cell><Cell><Data ss:Type="Number">7</Data></Cell></Row>
   <Row><Cell><Data ss:Type="Number">3</Data></Cell><Cell ss:Index="4"><Data ss:Type="Number">1000</Data></Cell></Row>
   <Row><Cell><Data ss:Type="Number">4</Data></Cell><Cell><Data ss:Type="String">Dee</Data></Cell><Cell ss:StyleID="date"><Data ss:Type="DateTime">2020-02-29T00:00:00.000</Data></Cell><Cell><Data ss:Type="Number">-0.75</Data></Cell></Row>
   <Row ss:Index="8"><Cell ss:StyleID="fill"/><Cell ss:StyleID="fill"/><Cell ss:StyleID="fill"/><Cell ss:StyleID="fill"/><Cell ss:StyleID="fill"/><Cell ss:StyleID="fill"/></Row>
  </Table>
 </Worksheet>
 <Worksheet ss:Name="Empty"><Table/></Worksheet>
 <Worksheet ss:Name="Styled">
  <Table><Row><Cell ss:Index="2" ss:StyleID="fill"/></Row><Row><Cell ss:Index="2" ss:StyleID="fill"/></Row></Table>
 </Worksheet>
 <Worksheet ss:Name="Notes">
  <Table><Row><Cell><Data ss:Type="String">Note ID</Data></Cell><Cell><Data ss:Type="String">Text</Data></Cell></Row></Table>
 </Worksheet>
 <Worksheet ss:Name="More">
  <Table>
   <Row><Cell><Data ss:Type="String">Order ID</Data></Cell><Cell><Data ss:Type="String">Customer</Data></Cell><Cell><Data ss:Type="String">Order Date</Data></Cell></Row>
   <Row><Cell><Data ss:Type="Number">5</Data></Cell><Cell><Data ss:Type="String">Eve</Data></Cell><Cell><Data ss:Type="String">late</Data></Cell></Row>
   <Row><Cell><Data ss:Type="Number">6</Data></Cell><Cell><Data ss:Type="String">Fay</Data></Cell></Row>
   <Row><Cell ss:Index="3"><Data ss:Type="String">x</Data></Cell></Row>
  </Table>
 </Worksheet>
</Workbook>
XML
mkdir -p "$WORK/xmlcsv"
cp "$OUT/book.xml" "$WORK/xmlcsv/bookxml.xml"
$LO --infilter='MS Excel 2003 XML' --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1' \
  --outdir "$WORK/xmlcsv" "$WORK/xmlcsv/bookxml.xml" >/dev/null 2>&1
# Gnumeric's HTML: LibreOffice's writes its padding cells as "<br>", which reads as a line break.
ssconvert --export-type=Gnumeric_html:html40 "$WORK/book.ods" "$WORK/book.html" >/dev/null 2>&1
check "$WORK/book.html"; cp "$WORK/book.html" "$OUT/book.html"
# Display texts ("as shown"), UTF-8, every sheet into its own file book-<sheet>.csv.
mkdir -p "$WORK/csv"
$LO --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1' \
  --outdir "$WORK/csv" "$WORK/book.ods" >/dev/null 2>&1
for s in Orders Empty Styled Notes More; do
  f="$WORK/csv/book-$s.csv"
  [ -e "$f" ] || { echo "missing export of sheet $s" >&2; exit 1; }
  cp "$f" "$OUT/expected-$s.csv"
done
# The CSV source: the Orders sheet with the semicolon that the workbook's CSV reading expects.
mkdir -p "$WORK/semi"
$LO --convert-to 'csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,true,false,false,1' \
  --outdir "$WORK/semi" "$WORK/book.ods" >/dev/null 2>&1
check "$WORK/semi/book-Orders.csv"; cp "$WORK/semi/book-Orders.csv" "$OUT/orders.csv"
for s in Orders Notes More; do
  cmp "$WORK/xmlcsv/bookxml-$s.csv" "$OUT/expected-$s.csv" || { echo "book.xml differs in sheet $s" >&2; exit 1; }
done
ls -l "$OUT"
