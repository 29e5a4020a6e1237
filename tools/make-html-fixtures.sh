#!/bin/sh
# Makes the HTML fixtures of the HTML reader tests from a small flat OpenDocument spreadsheet:
# the export of LibreOffice and the export of Gnumeric. Run on a developer machine with both
# installed (never in CI); the outputs are committed under tests/data/html/.
set -eu
out=$(cd "$(dirname "$0")/.." && pwd)/tests/data/html
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/sample.fods" <<'FODS'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body><office:spreadsheet>
  <table:table table:name="Numbers">
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>Item</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>Amount</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>Note</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>Apples</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="1234.5"><text:p>1234.5</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="-0.25"><text:p>-0.25</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell table:number-columns-spanned="2" office:value-type="string"><text:p>Merged across</text:p></table:table-cell>
    <table:covered-table-cell/>
    <table:table-cell table:number-rows-spanned="2" office:value-type="float" office:value="42"><text:p>42</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="float" office:value="7"><text:p>7</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>x</text:p></table:table-cell>
    <table:covered-table-cell/>
   </table:table-row>
  </table:table>
  <table:table table:name="Second">
   <table:table-row>
    <table:table-cell office:value-type="float" office:value="3.75"><text:p>3.75</text:p></table:table-cell>
   </table:table-row>
  </table:table>
 </office:spreadsheet></office:body>
</office:document>
FODS
soffice --headless "-env:UserInstallation=file://$work/lo" --convert-to html --outdir "$work" "$work/sample.fods" >/dev/null
# soffice exits 0 even when the conversion failed
test -s "$work/sample.html" || { echo "LibreOffice made no HTML" >&2; exit 1; }
cp "$work/sample.html" "$out/libreoffice.html"
# Gnumeric does not read flat OpenDocument: give it the packaged form.
soffice --headless "-env:UserInstallation=file://$work/lo" --convert-to ods --outdir "$work" "$work/sample.fods" >/dev/null
test -s "$work/sample.ods" || { echo "LibreOffice made no ODS" >&2; exit 1; }
ssconvert --export-type=Gnumeric_html:html40 "$work/sample.ods" "$out/gnumeric.html" >/dev/null 2>&1
test -s "$out/gnumeric.html" || { echo "Gnumeric made no HTML" >&2; exit 1; }
