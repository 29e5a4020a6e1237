#pragma once
// Helpers on the model's records: error-value texts, record initialisers and font comparison.
#include <cstdint>
#include <string>

#include "spreadsheet/Font.h"
#include "spreadsheet/SpreadTypes.h"

class TsWorksheet;

// "#NULL!", "#DIV/0!", ... ; the empty text for errOK, "#UNKNWON!" for other values.
std::string GetErrorValueStr(TsErrorValue value);
// Exact, case-sensitive match of an error text; the empty text gives errOK. value is left
// unchanged on failure.
bool TryStrToErrorValue(const std::string& text, TsErrorValue& value);

void InitCellRecord(TCell& cell);
// A cleared cell at (row, col) of the worksheet (the readers' virtual-mode cell).
void InitCell(TsWorksheet* worksheet, uint32_t row, uint32_t col, TCell& cell);
void InitFormatRecord(TsCellFormat& format);
void InitCryptoInfo(TsCryptoInfo& info);
void InitImageRecord(TsImage& image, uint32_t row, uint32_t col, double offsetX, double offsetY,
                     double scaleX, double scaleY);
bool HasFormula(const TCell* cell);

// Name equal ignoring ASCII case, sizes within 0.001, style, colour and position equal.
bool SameFont(const TsFont* font, const std::string& name, float size, TsFontStyles style, TsColor color,
              TsFontPosition position);
// Both absent is true, only one absent false.
bool SameFont(const TsFont* a, const TsFont* b);
