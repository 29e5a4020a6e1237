#!/bin/bash
# A workbook of date-times around the changes of zones with summer time, written by openpyxl into
# tests/data/source (run by hand; CI only reads the result):
#   time-zones.xlsx  sheet "values": id, ts, dt, ts2. Rows 1-18 hold the same value in ts and dt
#                    (ts2 empty): text cells of date-times that name their zone ("...Z",
#                    "+02:00", "-05:00") in June and December and on the days Berlin's and New
#                    York's clocks change in 2023 (on both sides of each change, both passes of
#                    each repeated hour), and plain ones ("2023-06-15T10:20:30"); date cells (no
#                    zone) in June and December. Row 19: a zoned date-time of 1965 in dt alone.
#                    Rows 20-25 hold a pass of a repeated hour in ts beside other values in ts2
#                    and dt: the other pass, a plain time of the repeated hour, a plain June time,
#                    a date cell of New York's repeated hour, and a plain time that Berlin's
#                    clock skips.
# openpyxl reads the workbook back: the texts as written, the date cells as the date-times given.
source "$(dirname "$0")/fixture-setup.sh"

/usr/bin/python3 - "$OUT" <<'PY'
import datetime
import os
import sys

from openpyxl import Workbook, load_workbook

out = sys.argv[1]
values = [
    "2023-06-15T10:20:30Z", "2023-06-15T10:20:30+02:00", "2023-12-15T10:20:30Z", "2023-12-15T10:20:30-05:00",
    "2023-03-26T00:30:00Z", "2023-03-26T01:30:00Z", "2023-10-29T00:30:00Z", "2023-10-29T01:30:00Z",
    "2023-03-12T06:30:00Z", "2023-03-12T07:30:00Z", "2023-11-05T05:30:00Z", "2023-11-05T06:30:00Z",
    "2023-06-15T10:20:30", "2023-12-15T10:20:30", "2023-03-26T01:30:00", "2023-10-29T03:30:00",
    datetime.datetime(2023, 6, 15, 10, 20, 30), datetime.datetime(2023, 12, 15, 10, 20, 30),
]
# id, ts, dt, ts2
beside = [
    (20, "2023-10-29T01:30:00Z", "2023-10-29T01:30:00Z", "2023-10-29T00:30:00Z"),
    (21, "2023-11-05T06:30:00Z", "2023-11-05T06:30:00Z", "2023-11-05T05:30:00Z"),
    (22, "2023-10-29T01:30:00Z", "2023-10-29T00:30:00Z", "2023-10-29 02:30:00"),
    (23, "2023-10-29T00:30:00Z", "2023-10-29T02:30:00", "2023-06-15 10:20:30"),
    (24, "2023-11-05T06:30:00Z", "2023-06-15T10:20:30", datetime.datetime(2023, 11, 5, 1, 30)),
    (25, "2023-10-29T02:30:00+01:00", "2023-10-29T02:30:00+01:00", "2023-03-26 02:30:00"),
]
path = os.path.join(out, "time-zones.xlsx")
wb = Workbook()
ws = wb.active
ws.title = "values"
ws.append(["id", "ts", "dt", "ts2"])
for i, v in enumerate(values, 1):
    ws.append([i, v, v])
    if isinstance(v, datetime.datetime):
        for c in ws[ws.max_row][1:3]:
            c.number_format = "yyyy-mm-dd hh:mm:ss"
ws.append([len(values) + 1, None, "1965-06-15T10:20:30Z"])
for row in beside:
    ws.append(list(row))
    for c in ws[ws.max_row][1:]:
        if isinstance(c.value, datetime.datetime):
            c.number_format = "yyyy-mm-dd hh:mm:ss"
wb.save(path)

back = [tuple(c.value for c in r) for r in load_workbook(path)["values"].iter_rows(min_row=2)]
assert back[: len(values)] == [(i, v, v, None) for i, v in enumerate(values, 1)], back
assert back[len(values)] == (len(values) + 1, None, "1965-06-15T10:20:30Z", None), back[len(values)]
assert back[len(values) + 1 :] == beside, back[len(values) + 1 :]
print("wrote", path)
PY
