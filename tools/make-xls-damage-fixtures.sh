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
#   sst-count-high.xls  the shared-string table (one SST record, 13 strings) declares 16 strings:
#                       the record ends where a 14th would begin, with no CONTINUE after it.
#                       LibreOffice's export of it equals expected-Orders.csv (checked).
#   sst-short.xls       the same, and the LABELSST of Orders!B3 ("Bob Çelik") names string 14,
#                       which the table does not hold.
#   sst-cut.xls         the last string of the table claims 40 characters more than it has: it
#                       runs past the SST record, and no CONTINUE record follows.
#   rstring-cut.xls     the LABELSST of Orders!B2 becomes an RSTRING record of the same size whose
#                       text of 5 characters holds 1 in the record, with no CONTINUE after it.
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

# The shared-string table: LibreOffice writes it as one SST record, followed by EXTSST.
def record_at(rid):
    # Walks the records of the globals from the workbook stream's BOF (a small file's stream lies
    # in one run of sectors) to the first one of that id.
    at = data.find(struct.pack("<HHHH", 0x0809, 16, 0x0600, 0x0005))
    assert at >= 0
    while True:
        this, size = struct.unpack_from("<HH", data, at)
        if this == rid:
            return at
        assert this != 0x000A, "no record 0x%04X in the globals" % rid
        at += 4 + size

sst = record_at(0x00FC)
rid, size, total, unique = struct.unpack_from("<HHII", data, sst)
assert rid == 0x00FC and unique == 13, (hex(rid), unique)
end = sst + 4 + size
assert struct.unpack_from("<H", data, end)[0] == 0x00FF, "the SST goes on in a CONTINUE record"
at, last = sst + 12, None
for _ in range(unique):
    last = at
    count, options = struct.unpack_from("<HB", data, at)
    at += 3
    runs = ext = 0
    if options & 0x08:
        runs = struct.unpack_from("<H", data, at)[0]
        at += 2
    if options & 0x04:
        ext = struct.unpack_from("<I", data, at)[0]
        at += 4
    at += count * (2 if options & 0x01 else 1) + 4 * runs + ext
assert at == end, (at, end)

def at_offset(d, offset, new):
    d = bytearray(d)
    d[offset:offset + len(new)] = new
    return bytes(d)

high = at_offset(data, sst + 8, struct.pack("<I", unique + 3))
open(os.path.join(out, "sst-count-high.xls"), "wb").write(high)
bob = struct.pack("<HHHH", 0x00FD, 10, 2, 1)
b3 = high.find(bob)
assert b3 > 0
open(os.path.join(out, "sst-short.xls"), "wb").write(at_offset(high, b3 + 10, struct.pack("<I", unique + 1)))
count = struct.unpack_from("<H", data, last)[0]
open(os.path.join(out, "sst-cut.xls"), "wb").write(at_offset(data, last, struct.pack("<H", count + 40)))
b2 = data.find(label)
xf = struct.unpack_from("<H", data, b2 + 8)[0]
rstring = struct.pack("<HHHHHHB", 0x00D6, 10, 1, 1, xf, 5, 0) + b"A"
open(os.path.join(out, "rstring-cut.xls"), "wb").write(at_offset(data, b2, rstring))

def rec(rid, body):
    return struct.pack("<HH", rid, len(body)) + body
biff2 = (rec(0x0009, struct.pack("<HH", 0x0002, 0x0010)) + rec(0x002F, b"\x12\x34\x56\x78") +
         rec(0x0004, struct.pack("<HH", 0, 0) + b"\x00\x00\x00" + bytes([6]) + b"secret") + rec(0x000A, b""))
open(os.path.join(out, "biff2-filepass.xls"), "wb").write(biff2)
PY
$LO --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true' --outdir "$WORK/csv" \
  "$OUT/damaged-record.xls" >/dev/null 2>&1
cp "$WORK/csv/damaged-record.csv" "$OUT/expected-damaged-record.csv"
$LO --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true' --outdir "$WORK/csv" \
  "$OUT/sst-count-high.xls" >/dev/null 2>&1
cmp "$WORK/csv/sst-count-high.csv" "$OUT/expected-Orders.csv" ||
  { echo "LibreOffice reads sst-count-high.xls otherwise than book.xlsx" >&2; exit 1; }
