#!/usr/bin/env bash
# OpenDocument files for reading a sheet while its rows are imported, made by LibreOffice from
# the xlsx files of tools/make-stream-fixtures.py, two of them then edited where LibreOffice
# never writes what the case needs.
#
# Run by hand: bash tools/make-stream-ods-fixtures.sh tests/data/source
#
#   stream-rows.ods      sheet "Data": A1:C40, a header and 39 rows; sheet "After".
#   stream-wide.ods      the same, but row 30 has a value in column E.
#   stream-comment.ods   stream-rows.ods with a comment between rows 20 and 21 of "Data".
#   stream-grouped.ods   stream-rows.ods with rows 20 to 40 of "Data" in a row group that holds
#                        a comment.
#   dim-short.ods        LibreOffice's copy of dim-short.xlsx (tools/make-dimension-fixtures.py):
#                        "Data", header id,half and 10,000 rows holding i and i + 0.5.
#   dim-narrow.ods       the same of dim-narrow.xlsx: data row 7,000 also holds "far" in column D.
#   late-grouped.ods     dim-short.ods with data rows 7,000 to the end in a row group that holds a
#                        comment (the reader's quick way through the table stops there).
#   late-covered.ods     dim-short.ods with B7001 (data row 7,000's half) merged over B7001:C7002:
#                        data row 7,001's half is a covered cell, and so are C7001:C7002.
set -euo pipefail
out=$(cd "${1:?output folder}" && pwd)
work=$(mktemp -d /tmp/stream-ods-XXXXXX)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$(dirname "$0")/make-stream-fixtures.py" "$work"
/usr/bin/python3 "$(dirname "$0")/make-dimension-fixtures.py" "$work"
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to ods --outdir "$work" \
  "$work/stream-rows.xlsx" "$work/stream-wide.xlsx" "$work/dim-short.xlsx" "$work/dim-narrow.xlsx" \
  >/dev/null 2>&1 || true
for f in stream-rows stream-wide dim-short dim-narrow; do
  [ -s "$work/$f.ods" ] || { echo "LibreOffice made no $f.ods" >&2; exit 1; }
  cp "$work/$f.ods" "$out/$f.ods"
done
/usr/bin/python3 - "$work/stream-rows.ods" "$work/dim-short.ods" "$out" <<'PY'
import sys
import zipfile

out = sys.argv[3]


def load(source, count):
    global parts
    with zipfile.ZipFile(source) as z:
        parts = [(i, z.read(i.filename)) for i in z.infolist()]
    content = dict((i.filename, data) for i, data in parts)["content.xml"].decode("utf-8")
    data_end = content.index("</table:table>")
    rows = [i for i in range(len(content)) if content.startswith("<table:table-row ", i) and i < data_end]
    assert len(rows) >= count, len(rows)
    return content, data_end, rows


def write(name, text):
    with zipfile.ZipFile(f"{out}/{name}", "w") as z:
        for info, data in parts:
            # The mimetype stays first and stored, as the format asks.
            z.writestr(info, text.encode("utf-8") if info.filename == "content.xml" else data,
                       zipfile.ZIP_STORED if info.filename == "mimetype" else zipfile.ZIP_DEFLATED)


content, data_end, rows = load(sys.argv[1], 40)
write("stream-comment.ods", content[:rows[20]] + "<!-- between rows -->" + content[rows[20]:])
grouped = (content[:rows[19]] + "<table:table-row-group>" + content[rows[19]:rows[30]] + "<!-- in a group -->" +
           content[rows[30]:data_end] + "</table:table-row-group>" + content[data_end:])
write("stream-grouped.ods", grouped)

# dim-short: row element i is data row i (element 0 the header); the last data row is 10,000.
content, data_end, rows = load(sys.argv[2], 10001)
grouped = (content[:rows[7000]] + "<table:table-row-group>" + content[rows[7000]:rows[8000]] +
           "<!-- in a group -->" + content[rows[8000]:rows[10001]] + "</table:table-row-group>" +
           content[rows[10001]:])
write("late-grouped.ods", grouped)
pad = '<table:table-cell table:number-columns-repeated="16382"/>'
half = '<table:table-cell office:value-type="float" office:value="7000.5" calcext:value-type="float">'
first, second = content[rows[7000]:rows[7001]], content[rows[7001]:rows[7002]]
assert first.count(half) == 1 and first.count(pad) == 1 and second.count(pad) == 1
first = first.replace(half, half[:-1] + ' table:number-columns-spanned="2" table:number-rows-spanned="2">').replace(
    pad, '<table:covered-table-cell/><table:table-cell table:number-columns-repeated="16381"/>')
cells = second.split("<table:table-cell ")
assert len(cells) == 4 and "7001.5" in cells[2], cells
second = (cells[0] + "<table:table-cell " + cells[1] +
          '<table:covered-table-cell table:number-columns-repeated="2"/><table:table-cell table:number-columns-repeated="16381"/>' +
          "</table:table-row>")
write("late-covered.ods", content[:rows[7000]] + first + second + content[rows[7002]:])
PY
# LibreOffice reads every file back: the first sheet of each, as CSV, must hold what openpyxl reads
# from the xlsx it came from.
mkdir -p "$work/csv"
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to csv --outdir "$work/csv" \
  "$out"/stream-{rows,wide,comment,grouped}.ods "$out"/dim-{short,narrow}.ods "$out"/late-{grouped,covered}.ods \
  >/dev/null 2>&1 || true
/usr/bin/python3 - "$work" <<'PY'
import csv
import sys

from openpyxl import load_workbook

work = sys.argv[1]


def shown(v):
    if v is None:
        return ""
    return str(int(v)) if isinstance(v, float) and v.is_integer() else str(v)


def trimmed(rows):
    rows = [list(r) for r in rows]
    for r in rows:
        while r and r[-1] == "":
            r.pop()
    while rows and not rows[-1]:
        rows.pop()
    return rows


for ods, xlsx in [("stream-rows", "stream-rows"), ("stream-wide", "stream-wide"), ("stream-comment", "stream-rows"),
                  ("stream-grouped", "stream-rows"), ("dim-short", "dim-short"), ("dim-narrow", "dim-narrow"),
                  ("late-grouped", "dim-short"), ("late-covered", "dim-short")]:
    with open(f"{work}/csv/{ods}.csv", newline="", encoding="utf-8") as f:
        got = trimmed(csv.reader(f))
    want = trimmed([[shown(v) for v in r] for r in load_workbook(f"{work}/{xlsx}.xlsx")["Data"].iter_rows(values_only=True)])
    if ods == "late-covered":
        want[7001][1] = ""  # the covered cell (sheet row 7002) shows nothing
        want = trimmed(want)
    assert got == want, ods
PY
