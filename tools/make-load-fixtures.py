#!/usr/bin/python3
"""Writes tests/data/load/mixed.xlsx with openpyxl: one sheet whose cells carry numbers in several
notations (accounting formats with parentheses, currency signs, percentages, exponents), dates with
and without zones, null markers and texts that need escaping. Run from the repository root."""
import datetime
import os

from openpyxl import Workbook
from openpyxl.styles.numbers import BUILTIN_FORMATS

ACCOUNTING = '_("$"* #,##0.00_);_("$"* \\(#,##0.00\\);_("$"* "-"??_);_(@_)'

wb = Workbook()
ws = wb.active
ws.title = "Mixed"
ws.append(["id", "amount", "born", "seen", "note"])
rows = [
    (1, -1234.5, "#,##0.00;(#,##0.00)", "01/02/2023", "2023-06-15T10:20:30+02:00", "it's a \"quote\""),
    (2, -5, ACCOUNTING, "28/02/2024", "2023-06-15T10:20:30Z", "back\\slash"),
    (3, 0.25, "0%", "31/12/1999", "2023-06-15T10:20:30", "emoji \U0001F600"),
    (4, "1E5", None, "15/06/2023", "2023-01-01T00:00:00-05:00", "(null)"),
    (5, "-$20.00", None, "01/01/2000", "null", "null"),
    (6, "($5.00)", None, "", "", "x'&y; drop table t; --"),
    (7, "25%", None, "null", "2024-02-29T23:59:59+05:30", ""),
    (8, 1234.5, "#,##0.00;(#,##0.00)", "29/02/2024", "2023-06-15T10:20:30+00:00", "tab\there"),
    # Excel's own accounting formats, written as built-in format numbers 44 and 39.
    (9, -7.25, BUILTIN_FORMATS[44], "01/03/2024", "2024-03-01T12:00:00+01:00", "built-in 44"),
    (10, -1234.5, BUILTIN_FORMATS[39], "02/03/2024", "2024-03-02T12:00:00-03:00", "built-in 39"),
]
for i, amount, fmt, born, seen, note in rows:
    ws.append([i, amount, born, seen, note])
    if fmt:
        ws.cell(row=ws.max_row, column=2).number_format = fmt
out = os.path.join("tests", "data", "load")
os.makedirs(out, exist_ok=True)
wb.save(os.path.join(out, "mixed.xlsx"))
