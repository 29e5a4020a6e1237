#!/usr/bin/python3
"""Makes samples/sample.xlsx, the workbook that tools/demo.sh imports (run with /usr/bin/python3;
needs python3-openpyxl, on a developer machine only)."""
import datetime
import os
import openpyxl

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Orders"
ws.append(["OrderId", "Customer", "OrderDate", "Quantity", "UnitPrice", "Paid"])
customers = ["Ada Lovelace", "Grace Hopper", "Alan Turing", "Edsger Dijkstra", "Barbara Liskov"]
for i in range(1, 21):
    ws.append([
        1000 + i,
        customers[i % len(customers)],
        datetime.date(2026, 1, 1) + datetime.timedelta(days=i * 3),
        i * 2,
        round(9.99 + i * 1.25, 2),
        i % 3 != 0,
    ])
for row in ws.iter_rows(min_row=2, min_col=3, max_col=3):
    for c in row:
        c.number_format = "yyyy-mm-dd"
for row in ws.iter_rows(min_row=2, min_col=5, max_col=5):
    for c in row:
        c.number_format = "#,##0.00"
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples", "sample.xlsx")
wb.save(out)
print("wrote", os.path.normpath(out))
