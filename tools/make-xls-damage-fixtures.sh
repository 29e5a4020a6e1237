#!/bin/bash
# Damaged and protected .xls files. LibreOffice writes book.xls (BIFF8) from book.xlsx; each
# damage then changes a few bytes in place (nothing moves, so every other record stays where
# LibreOffice put it):
#   damaged-record.xls  the LABELSST record of Orders!B2 ("Ann") renamed to a NUMBER record,
#                       too short for one: a damaged record that is skipped. Expected texts:
#                       LibreOffice's CSV export "as shown" of the damaged file
#                       (expected-damaged-record.csv).
#   no-globals-eof.xls  the EOF record that ends the workbook globals renamed to INTERFACEEND:
#                       the globals run into the first sheet's BOF.
#   bad-xf.xls          the XF index of that LABELSST record set to 4095, past the XF table.
#   biff2-filepass.xls  no program here writes BIFF2: made byte by byte, a BOF, a FILEPASS
#                       record (the file is protected), a LABEL and the EOF.
# Run by hand: bash tools/make-xls-damage-fixtures.sh
source "$(dirname "$0")/fixture-setup.sh"
$LO --convert-to xls --outdir "$WORK" "$OUT/book.xlsx" >/dev/null 2>&1
[ -s "$WORK/book.xls" ] || { echo "conversion failed" >&2; exit 1; }

/usr/bin/python3 - "$WORK/book.xls" "$OUT" <<'PY'
import os, struct, sys
src, out = sys.argv[1], sys.argv[2]
data = open(src, "rb").read()

def patched(find, replace_at, new):
    # The first match: the Orders sheet comes first.
    at = data.find(find)
    assert at > 0, find.hex()
    d = bytearray(data)
    d[at + replace_at:at + replace_at + len(new)] = new
    return bytes(d)

# LABELSST (0x00FD, 10 bytes) of row 1, column 1.
label = struct.pack("<HHHH", 0x00FD, 10, 1, 1)
open(os.path.join(out, "damaged-record.xls"), "wb").write(patched(label, 0, struct.pack("<H", 0x0203)))
open(os.path.join(out, "bad-xf.xls"), "wb").write(patched(label, 8, struct.pack("<H", 4095)))
# The globals' EOF, followed by the first sheet's BOF (BIFF8, 16 bytes).
eof = struct.pack("<HHHH", 0x000A, 0, 0x0809, 16)
open(os.path.join(out, "no-globals-eof.xls"), "wb").write(patched(eof, 0, struct.pack("<H", 0x00E2)))

def rec(rid, body):
    return struct.pack("<HH", rid, len(body)) + body
biff2 = (rec(0x0009, struct.pack("<HH", 0x0002, 0x0010)) + rec(0x002F, b"\x12\x34\x56\x78") +
         rec(0x0004, struct.pack("<HH", 0, 0) + b"\x00\x00\x00" + bytes([6]) + b"secret") + rec(0x000A, b""))
open(os.path.join(out, "biff2-filepass.xls"), "wb").write(biff2)
PY
$LO --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true' --outdir "$WORK/csv" \
  "$OUT/damaged-record.xls" >/dev/null 2>&1
cp "$WORK/csv/damaged-record.csv" "$OUT/expected-damaged-record.csv"
