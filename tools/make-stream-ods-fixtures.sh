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
/usr/bin/python3 - "$work/stream-rows.ods" "$out" <<'PY'
import sys
import zipfile

source, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(source) as z:
    parts = [(i, z.read(i.filename)) for i in z.infolist()]
content = dict((i.filename, data) for i, data in parts)["content.xml"].decode("utf-8")
data_end = content.index("</table:table>")
rows = [i for i in range(len(content)) if content.startswith("<table:table-row ", i) and i < data_end]
assert len(rows) == 40, len(rows)


def write(name, text):
    with zipfile.ZipFile(f"{out}/{name}", "w") as z:
        for info, data in parts:
            # The mimetype stays first and stored, as the format asks.
            z.writestr(info, text.encode("utf-8") if info.filename == "content.xml" else data,
                       zipfile.ZIP_STORED if info.filename == "mimetype" else zipfile.ZIP_DEFLATED)


write("stream-comment.ods", content[:rows[20]] + "<!-- between rows -->" + content[rows[20]:])
grouped = (content[:rows[19]] + "<table:table-row-group>" + content[rows[19]:rows[30]] + "<!-- in a group -->" +
           content[rows[30]:data_end] + "</table:table-row-group>" + content[data_end:])
write("stream-grouped.ods", grouped)
PY
# LibreOffice reads every file back: the first sheet of each, as CSV, must hold what openpyxl reads
# from the xlsx it came from.
mkdir -p "$work/csv"
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to csv --outdir "$work/csv" \
  "$out"/stream-{rows,wide,comment,grouped}.ods "$out"/dim-{short,narrow}.ods >/dev/null 2>&1 || true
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
                  ("stream-grouped", "stream-rows"), ("dim-short", "dim-short"), ("dim-narrow", "dim-narrow")]:
    with open(f"{work}/csv/{ods}.csv", newline="", encoding="utf-8") as f:
        got = trimmed(csv.reader(f))
    want = trimmed([[shown(v) for v in r] for r in load_workbook(f"{work}/{xlsx}.xlsx")["Data"].iter_rows(values_only=True)])
    assert got == want, ods
PY
