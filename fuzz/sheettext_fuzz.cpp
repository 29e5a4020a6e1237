// Cell references, HTML texts, header/footer codes and length/colour texts from hostile input:
// nothing may crash, overflow or hang; failures are reported by result or by exception.
#include <cstddef>
#include <cstdint>
#include <string>

#include "spreadsheet/CellReference.h"
#include "spreadsheet/HTMLAnalyzer.h"
#include "spreadsheet/HTMLUtils.h"
#include "spreadsheet/HeaderFooterParser.h"
#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/Workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  uint32_t r1, c1, r2, c2;
  TsRelFlags flags;
  std::string s1, s2;
  // Results are ignored and the outputs reused between calls: these parsers report bad text by
  // result, not by exception.
  ParseCellString(text, r1, c1, flags);
  ParseCellRangeString(text, r1, c1, r2, c2, flags);
  ParseCellColString(text, c1);
  ParseCellRowString(text, r1);
  try {
    ParseSheetCellRangeString_R1C1(text, 5, 5, s1, s2, r1, c1, r2, c2, flags);
  } catch (const std::exception&) {
  }
  DecodeHTMLEntities(text);
  CleanHTMLString(text);
  try {
    TsHTMLAttrList list;
    // The added "<" makes the text start like a tag.
    list.Parse("<" + text);
  } catch (const std::exception&) {
  }
  try {
    HTMLLengthStrToPts(text);
  } catch (const std::exception&) {
  }
  try {
    HTMLColorStrToColor(text);
  } catch (const std::exception&) {
  }
  try {
    TsHeaderFooterFont def("Arial", 10, 0, 0);
    TsHeaderFooterFontList fonts;
    TsHeaderFooterParser p(text, &fonts, &def);
    // The rebuilt text is parsed again, so that what BuildHeaderFooter writes must itself be
    // readable.
    TsHeaderFooterParser again(p.BuildHeaderFooter(), &fonts, &def);
  } catch (const std::exception&) {
  }
  try {
    TsWorkbook wb;
    std::string plain;
    TsRichTextParams runs;
    HTMLToRichText(&wb, wb.GetDefaultFont(), text, plain, runs);
    // Each run must start inside the plain text, counted from 1, and name a font the workbook
    // holds.
    for (const auto& r : runs)
      if (r.FirstIndex < 1 || static_cast<size_t>(r.FirstIndex) > plain.size() || !wb.GetFont(r.FontIndex))
        __builtin_trap();
  } catch (const std::exception&) {
  }
  return 0;
}
