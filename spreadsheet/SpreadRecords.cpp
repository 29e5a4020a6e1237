/*
 * Converts between error values and their texts through one table indexed by TsErrorValue, resets
 * model records, and compares fonts. Each Init function assigns a fresh record and then sets the
 * given fields explicitly.
 */
#include "spreadsheet/SpreadRecords.h"

#include <cmath>

#include "platform/rtl/StrUtils.h"

namespace {

// Indexed by TsErrorValue: entry 0 (errOK) is the empty text, so the order must follow the enum.
const char* const ErrorTexts[] = {"",       "#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                  "#NAME?", "#NUM!",  "#N/A",    "<FMLA?>"};

} // namespace

std::string GetErrorValueStr(TsErrorValue value) {
  // Values past errFormulaNotSupported lie outside the table and get the fixed fallback text.
  if (static_cast<uint32_t>(value) <= static_cast<uint32_t>(errFormulaNotSupported)) return ErrorTexts[value];
  return "#UNKNWON!";
}

bool TryStrToErrorValue(const std::string& text, TsErrorValue& value) {
  if (text.empty()) {
    value = errOK;
    return true;
  }
  // Starts at errEmptyIntersection because the empty text was handled above.
  for (uint32_t v = errEmptyIntersection; v <= errFormulaNotSupported; ++v)
    if (text == ErrorTexts[v]) {
      value = static_cast<TsErrorValue>(v);
      return true;
    }
  return false;
}

void InitCellRecord(TCell& cell) {
  cell = TCell{};
}

void InitCell(TsWorksheet* worksheet, uint32_t row, uint32_t col, TCell& cell) {
  InitCellRecord(cell);
  cell.SetWorksheet(worksheet);
  cell.Row = row;
  cell.Col = col;
}

void InitFormatRecord(TsCellFormat& format) {
  format = TsCellFormat{};
  for (auto& b : format.BorderStyles)
    b = TsCellBorderStyle{lsThin, 0};
  format.Background = TsFillPattern{fsNoFill, scTransparent, scTransparent};
  // NumberFormatIndex -1 means no number format from the list is assigned.
  format.NumberFormatIndex = -1;
  format.Protection = Bit(cpLockCell);
}

void InitCryptoInfo(TsCryptoInfo& info) {
  info = TsCryptoInfo{};
}

void InitImageRecord(TsImage& image, uint32_t row, uint32_t col, double offsetX, double offsetY,
                     double scaleX, double scaleY) {
  image = TsImage{};
  image.Row = row;
  image.Col = col;
  image.OffsetX = offsetX;
  image.OffsetY = offsetY;
  image.ScaleX = scaleX;
  image.ScaleY = scaleY;
  image.Index = -1;
}

bool HasFormula(const TCell* cell) {
  return cell && (cell->Flags & cfHasFormula);
}

bool SameFont(const TsFont* font, const std::string& name, float size, TsFontStyles style, TsColor color,
              TsFontPosition position) {
  if (!font) return false;
  return platform::rtl::SameText(font->FontName, name) && std::fabs(font->Size - size) <= 0.001f &&
         font->Style == style && font->Color == color && font->Position == position;
}

bool SameFont(const TsFont* a, const TsFont* b) {
  // A null a with a non-null b reaches the first overload, which returns false.
  if (!a && !b) return true;
  if (!b) return false;
  return SameFont(a, b->FontName, b->Size, b->Style, b->Color, b->Position);
}
