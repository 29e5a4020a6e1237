#!/bin/bash
# Makes the CSV and HTML fixtures that check that the text a file holds is the text that
# arrives: one small flat OpenDocument sheet of awkward texts (markup-like text, ampersands,
# a line break inside a cell, Czech letters, digits that must keep their form, a link, a
# comment, an empty cell), exported by LibreOffice and Gnumeric. Run by hand on a machine with
# both installed (never in CI); the outputs are committed under tests/data/csv and
# tests/data/html.
#   csv/libreoffice.csv          LibreOffice, UTF-8, semicolon, every text quoted
#   csv/libreoffice-utf16.csv    LibreOffice, "Unicode" (UTF-16 with its byte-order mark)
#   csv/gnumeric.csv             Gnumeric, UTF-8, semicolon, every field quoted (it does not quote
#                                a field holding the delimiter by itself)
#   csv/gnumeric-utf16be.csv     Gnumeric, UTF-16BE (with a byte-order mark added here)
#   csv/gnumeric-utf16le.csv     Gnumeric, UTF-16LE (with a byte-order mark added here)
#   csv/libreoffice-badbyte.csv  LibreOffice's UTF-8 file with one byte made invalid
#   html/libreoffice-texts.html  LibreOffice's HTML export
#   html/gnumeric-texts.html     Gnumeric's HTML 4.0 export
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=${WORK:-$(mktemp -d)}
LO="soffice --headless -env:UserInstallation=file://$WORK/lo"
CSV=$ROOT/tests/data/csv
HTML=$ROOT/tests/data/html
mkdir -p "$CSV" "$HTML"

cat > "$WORK/texts.fods" <<'FODS'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:dc="http://purl.org/dc/elements/1.1/"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <number:text-style style:name="N100"><number:text-content/></number:text-style>
  <style:style style:name="ce1" style:family="table-cell" style:data-style-name="N100"/>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
  <table:table table:name="Texts">
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>back\slash and &lt;xml&gt; &amp; amp</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>AT&amp;amp;T</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>a&lt;b&gt;bold&lt;/b&gt;c</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>line one</text:p><text:p>line two</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>Příliš žluťoučký kůň</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>ŘŠČŽ ěščřžýáíé 😀</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell table:style-name="ce1" office:value-type="string"><text:p>00123</text:p></table:table-cell>
    <table:table-cell table:style-name="ce1" office:value-type="string"><text:p>+420123</text:p></table:table-cell>
    <table:table-cell table:style-name="ce1" office:value-type="string"><text:p>1e5</text:p></table:table-cell>
    <table:table-cell table:style-name="ce1" office:value-type="string"><text:p>0001</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="float" office:value="1.5"><text:p>1.5</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="42"><text:p>42</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="-7"><text:p>-7</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p><text:a xlink:href="https://example.com/?a=1&amp;b=2">link text</text:a></text:p></table:table-cell>
    <table:table-cell office:value-type="string"><office:annotation><dc:creator>review</dc:creator><text:p>cell with a comment</text:p></office:annotation><text:p>value</text:p></table:table-cell>
    <table:table-cell/>
    <table:table-cell office:value-type="string"><text:p>after empty</text:p></table:table-cell>
   </table:table-row>
  </table:table>
 </office:spreadsheet></office:body>
</office:document>
FODS

# soffice exits 0 even when a conversion failed: every output is checked.
need() { test -s "$1" || { echo "no $1" >&2; exit 1; }; }
$LO --convert-to 'csv:Text - txt - csv (StarCalc):59,34,76,1,,0,true' --outdir "$WORK/lo8" "$WORK/texts.fods" >/dev/null
need "$WORK/lo8/texts.csv"; cp "$WORK/lo8/texts.csv" "$CSV/libreoffice.csv"
$LO --convert-to 'csv:Text - txt - csv (StarCalc):59,34,65535,1,,0,true' --outdir "$WORK/lo16" "$WORK/texts.fods" >/dev/null
need "$WORK/lo16/texts.csv"; cp "$WORK/lo16/texts.csv" "$CSV/libreoffice-utf16.csv"
$LO --convert-to html --outdir "$WORK" "$WORK/texts.fods" >/dev/null
need "$WORK/texts.html"; cp "$WORK/texts.html" "$HTML/libreoffice-texts.html"
# Gnumeric does not read flat OpenDocument: give it the packaged form.
$LO --convert-to ods --outdir "$WORK" "$WORK/texts.fods" >/dev/null
need "$WORK/texts.ods"
ssconvert --export-type=Gnumeric_stf:stf_assistant -O 'separator=; quoting-mode=always format=preserve charset=UTF-8' \
  "$WORK/texts.ods" "$CSV/gnumeric.csv" >/dev/null 2>&1
need "$CSV/gnumeric.csv"
for bo in BE LE; do
  ssconvert --export-type=Gnumeric_stf:stf_assistant -O "separator=; quoting-mode=always format=preserve charset=UTF-16$bo" \
    "$WORK/texts.ods" "$WORK/g16$bo.csv" >/dev/null 2>&1
  need "$WORK/g16$bo.csv"
done
ssconvert --export-type=Gnumeric_html:html40 "$WORK/texts.ods" "$HTML/gnumeric-texts.html" >/dev/null 2>&1
need "$HTML/gnumeric-texts.html"

/usr/bin/python3 - "$WORK" "$CSV" <<'PY'
import sys, os
work, csv = sys.argv[1], sys.argv[2]
# Gnumeric writes UTF-16 without a byte-order mark; a reader can only tell it with one. The
# file also loses its final line end, so that both forms are covered.
for bo, bom in (("BE", b"\xfe\xff"), ("LE", b"\xff\xfe")):
    data = open(os.path.join(work, "g16%s.csv" % bo), "rb").read()
    if data[:2] in (b"\xfe\xff", b"\xff\xfe"):
        data = data[2:]
    if bo == "BE":
        while data.endswith(b"\x00\n") or data.endswith(b"\x00\r"):
            data = data[:-2]
    open(os.path.join(csv, "gnumeric-utf16%s.csv" % bo.lower()), "wb").write(bom + data)
# One invalid byte among many valid multi-byte characters, early enough to be in any sample.
data = open(os.path.join(csv, "libreoffice.csv"), "rb").read()
at = data.index("žluťoučký".encode())
data = data[:at] + b"\xff" + data[at + len("ž".encode()):]
open(os.path.join(csv, "libreoffice-badbyte.csv"), "wb").write(data)
PY
