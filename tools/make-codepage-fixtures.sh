#!/bin/bash
# BIFF5 workbooks in the code pages of East Asian and Macintosh systems, written by Gnumeric's
# ssconvert, which writes a BIFF5 file in the code page of the locale it runs in (private
# locales made with localedef, so the machine's own stay untouched). Expected texts come from
# xlrd, which decodes the CODEPAGE record on its own: tests/data/source/expected-codepages.csv
# (file|sheet name|id|name).
#   cp932.xls cp936.xls cp949.xls cp950.xls  sheet and texts in Japanese, simplified Chinese,
#                                           Korean and traditional Chinese
#   cp10000.xls  Gnumeric's cp1252 file of Western texts whose CODEPAGE record is then set to
#                10000 (Mac Roman): its bytes read as Mac Roman, as xlrd reads them
#   cp-unknown.xls  the same with CODEPAGE 3 (no such code page): read as cp1252 with a warning
# Run by hand: bash tools/make-codepage-fixtures.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=${WORK:-$(mktemp -d)}
OUT=$ROOT/tests/data/source
mkdir -p "$OUT" "$WORK/locale"

make_book() { # file sheet text...
  /usr/bin/python3 - "$@" <<'PY'
import sys
from openpyxl import Workbook
path, sheet, texts = sys.argv[1], sys.argv[2], sys.argv[3:]
wb = Workbook()
ws = wb.active
ws.title = sheet
ws.append(["id", "name"])
for i, t in enumerate(texts, 1):
    ws.append([i, t])
wb.save(path)
PY
}

biff5() { # locale xlsx xls
  localedef -i "${1%.UTF-8}" -f UTF-8 "$WORK/locale/$1" 2>/dev/null || true
  LOCPATH="$WORK/locale" LANG=$1 LC_ALL=$1 ssconvert -T Gnumeric_Excel:excel_biff7 "$2" "$3" >/dev/null 2>&1
  [ -s "$3" ] || { echo "conversion failed: $3" >&2; exit 1; }
}

make_book "$WORK/ja.xlsx" "日本語の表" "日本語" "テスト" "ｶﾀｶﾅ"
biff5 ja_JP.UTF-8 "$WORK/ja.xlsx" "$OUT/cp932.xls"
make_book "$WORK/zh.xlsx" "中文表" "中文" "汉字"
biff5 zh_CN.UTF-8 "$WORK/zh.xlsx" "$OUT/cp936.xls"
make_book "$WORK/ko.xlsx" "한국어표" "한국어" "테스트"
biff5 ko_KR.UTF-8 "$WORK/ko.xlsx" "$OUT/cp949.xls"
make_book "$WORK/tw.xlsx" "繁體表" "中文" "繁體字"
biff5 zh_TW.UTF-8 "$WORK/tw.xlsx" "$OUT/cp950.xls"
make_book "$WORK/west.xlsx" "Données" "café" "Ångström" "naïve"
LANG=C.UTF-8 LC_ALL=C.UTF-8 ssconvert -T Gnumeric_Excel:excel_biff7 "$WORK/west.xlsx" "$WORK/west.xls" >/dev/null 2>&1

/usr/bin/python3 - "$WORK/west.xls" "$OUT" <<'PY'
import os, struct, sys
src, out = sys.argv[1], sys.argv[2]
data = bytearray(open(src, "rb").read())
# The CODEPAGE record (0x0042, length 2) of the workbook globals, found by its bytes.
marker = bytes([0x42, 0x00, 0x02, 0x00])
at = data.find(marker)
assert at > 0
assert struct.unpack_from("<H", data, at + 4)[0] == 1252, "Gnumeric wrote another code page"
for name, page in (("cp10000.xls", 10000), ("cp-unknown.xls", 3)):
    d = bytearray(data)
    struct.pack_into("<H", d, at + 4, page)
    open(os.path.join(out, name), "wb").write(d)
PY

# LibreOffice reads each file (its xlsx of it, read by openpyxl, gives the sheet name too).
mkdir -p "$WORK/lo"
for f in cp932 cp936 cp949 cp950 cp10000 cp-unknown; do
  soffice --headless -env:UserInstallation=file://$WORK/lo-profile --convert-to xlsx --outdir "$WORK/lo" "$OUT/$f.xls" >/dev/null 2>&1
  [ -s "$WORK/lo/$f.xlsx" ] || { echo "LibreOffice could not read $f.xls" >&2; exit 1; }
done
/usr/bin/python3 - "$WORK/lo" "$OUT" <<'PY'
import os, sys
from openpyxl import load_workbook
lo, out = sys.argv[1], sys.argv[2]
lines = []
for name in ("cp932", "cp936", "cp949", "cp950", "cp10000", "cp-unknown"):
    ws = load_workbook(os.path.join(lo, name + ".xlsx")).worksheets[0]
    for row in list(ws.iter_rows(values_only=True))[1:]:
        lines.append("|".join([name + ".xls", ws.title, str(int(row[0])), row[1]]))
open(os.path.join(out, "expected-codepages.csv"), "w", encoding="utf-8").write("\n".join(lines) + "\n")
PY
