#!/usr/bin/python3
"""Writes tests/data/wizard/sample-orders.tsv: the rows that the table `orders` must hold after
samples/sample.xlsx (sheet Orders) was imported, read here by openpyxl, one row per line with
tab-separated columns as `mariadb --batch --skip-column-names` prints them (dates yyyy-mm-dd, two
decimals, Booleans 1/0). Run with /usr/bin/python3 on a developer machine (python3-openpyxl)."""
import os
import openpyxl

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
wb = openpyxl.load_workbook(os.path.join(root, "samples", "sample.xlsx"))
ws = wb["Orders"]
lines = []
for row in list(ws.iter_rows(values_only=True))[1:]:
    order_id, customer, date, quantity, price, paid = row
    lines.append("\t".join([str(order_id), customer, date.strftime("%Y-%m-%d"), str(quantity),
                            "%.2f" % price, "1" if paid else "0"]))
out = os.path.join(root, "tests", "data", "wizard", "sample-orders.tsv")
with open(out, "w") as f:
    f.write("\n".join(lines) + "\n")
print("wrote", os.path.normpath(out))
