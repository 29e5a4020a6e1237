#!/usr/bin/python3
"""Makes tests/data/database/new_table.xlsx, the sheet from which the create-table tests propose
a new table (run with /usr/bin/python3; needs python3-openpyxl, on a developer machine only).
Its header repeats a name, leaves a cell empty and holds names longer than 64 characters; its
columns hold decimals, whole numbers, dates, date-times, texts over 255 characters and Booleans."""
import datetime
import os
import openpyxl

LONG = "Quantity ordered by the customer in the first week after the launch of the product"
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "New Orders"
ws.append(["Amount", "Amount", None, LONG + " (pieces)", LONG + " (boxes)", "Ordered On", "Shipped At",
           "Note", "Paid"])
for i in range(1, 6):
    ws.append([
        1234567.89 + i,
        i * 7,
        "x%d" % i,
        i * 100,
        "box %d" % i,
        datetime.date(2026, 3, i),
        datetime.datetime(2026, 3, i, 8 + i, 30, 15),
        ("long note %d " % i) * 30,
        i % 2 == 0,
    ])
for row in ws.iter_rows(min_row=2, min_col=1, max_col=1):
    for c in row:
        c.number_format = "0.00"
for row in ws.iter_rows(min_row=2, min_col=6, max_col=6):
    for c in row:
        c.number_format = "yyyy-mm-dd"
for row in ws.iter_rows(min_row=2, min_col=7, max_col=7):
    for c in row:
        c.number_format = "yyyy-mm-dd hh:mm:ss"
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "database",
                   "new_table.xlsx")
wb.save(out)
print("wrote", os.path.normpath(out))
