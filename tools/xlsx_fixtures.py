"""What the xlsx fixture scripts share: a workbook written by openpyxl, and a copy of it with its
sheet part changed as text (byte for byte elsewhere)."""
import io
import zipfile

from openpyxl import Workbook


def book(rows, columns=2, extra=None):
    """ "Data": a header id,half and rows of i and i + 0.5 (the first columns of them), and an
    extra (cell, value) if given."""
    wb = Workbook()
    ws = wb.active
    ws.title = "Data"
    ws.append(["id", "half"][:columns])
    for i in range(1, rows + 1):
        ws.append([i, i + 0.5][:columns])
    if extra:
        ws[extra[0]] = extra[1]
    out = io.BytesIO()
    wb.save(out)
    return out.getvalue()


def changed(data, change):
    """The package with its first sheet's part replaced by change(part text)."""
    src = zipfile.ZipFile(io.BytesIO(data))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as dst:
        for info in src.infolist():
            part = src.read(info.filename)
            if info.filename == "xl/worksheets/sheet1.xml":
                part = change(part.decode("utf-8")).encode("utf-8")
            dst.writestr(info, part)
    return out.getvalue()
