#!/usr/bin/python3
"""Makes samples/monthly/, the folder of three small workbooks that the N-to-1 sample session
(samples/monthly.xln.in) appends into one table: January as .xlsx written by openpyxl, February
as .ods and March as .xls, both converted by LibreOffice from workbooks written by openpyxl.
Run with /usr/bin/python3 on a developer machine only (needs python3-openpyxl and
libreoffice-calc-nogui); a scratch LibreOffice profile goes under $TMPDIR."""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl

root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
out_dir = os.path.join(root, "samples", "monthly")

REGIONS = ["North", "South", "East", "West"]
PRODUCTS = ["Tea", "Coffee", "Cocoa"]


def month_workbook(path, month):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Sales"
    ws.append(["Region", "Product", "SaleDate", "Units", "Amount"])
    for i in range(1, 6):
        ws.append([
            REGIONS[(i + month) % len(REGIONS)],
            PRODUCTS[(i * month) % len(PRODUCTS)],
            datetime.date(2026, month, i * 5),
            i * month + 3,
            round(4.5 * (i * month + 3) + 0.25 * i, 2),
        ])
    for row in ws.iter_rows(min_row=2, min_col=3, max_col=3):
        for c in row:
            c.number_format = "yyyy-mm-dd"
    for row in ws.iter_rows(min_row=2, min_col=5, max_col=5):
        for c in row:
            c.number_format = "0.00"
    wb.save(path)


def convert(src, fmt, dest_dir, profile):
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + profile,
                    "--convert-to", fmt, "--outdir", dest_dir, src],
                   check=True, stdout=subprocess.DEVNULL)
    out = os.path.join(dest_dir, os.path.splitext(os.path.basename(src))[0] + "." + fmt.split(":")[0])
    # soffice exits 0 also when it could not convert.
    if not os.path.isfile(out):
        sys.exit("LibreOffice did not write " + out)
    return out


shutil.rmtree(out_dir, ignore_errors=True)
os.makedirs(out_dir)
with tempfile.TemporaryDirectory() as tmp:
    profile = os.path.join(tmp, "lo")
    month_workbook(os.path.join(out_dir, "2026-01.xlsx"), 1)
    feb = os.path.join(tmp, "2026-02.xlsx")
    month_workbook(feb, 2)
    convert(feb, "ods", out_dir, profile)
    mar = os.path.join(tmp, "2026-03.xlsx")
    month_workbook(mar, 3)
    convert(mar, "xls:MS Excel 97", out_dir, profile)
for name in sorted(os.listdir(out_dir)):
    print("wrote", os.path.join(out_dir, name))
