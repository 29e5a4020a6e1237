/*
 * Converts between 0-based row and column numbers and their A1 and R1C1 text, with flags marking
 * which parts are relative. A1 parsing walks the text byte by byte, bounding the column letters
 * and the row digits, and returns false on bad input. R1C1 parsing is a small state machine that
 * passes each number through StrToInt32, whose EConvertError for a malformed number reaches the
 * caller. Range parsers split at the first colon, parse the second corner into its own flags and
 * fold them in as rfRelRow2 and rfRelCol2. Sheet-qualified forms split off the sheet part before
 * parsing the cell text.
 */
#include "spreadsheet/CellReference.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

namespace {

// Column numbers above this (1-based) are refused: no format has more columns, and the bound keeps
// long letter runs from overflowing.
constexpr uint32_t MaxColNumber = 65534;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char UpCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The runtime's integer conversion: optional sign and decimal digits, 32-bit signed.
int64_t StrToInt32(const std::string& s) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  // Empty text or a lone sign is not a number.
  if (i == s.size()) throw EConvertError("\"" + s + "\" is an invalid integer");
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) throw EConvertError("\"" + s + "\" is an invalid integer");
    v = v * 10 + (s[i] - '0');
    // The bound of 2147483648 lets "-2147483648" through; the positive value is refused after the
    // sign is applied, and the early check keeps v from overflowing on long digit runs.
    if (v > 2147483648LL) throw EConvertError("\"" + s + "\" is an invalid integer");
  }
  if (neg) v = -v;
  if (v > 2147483647LL) throw EConvertError("\"" + s + "\" is an invalid integer");
  return v;
}

bool TryStrToInt32(const std::string& s, int64_t& v) {
  // Turns the exception into false for callers that treat a bad number as a failed parse.
  try {
    v = StrToInt32(s);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

// Settles one part of an R1C1 reference; false when it lies outside the 32-bit range.
bool SettleR1C1Part(const std::string& number, uint32_t base, TsRelFlags relFlag, TsRelFlags& flags,
                    uint32_t& out) {
  // No number means the base position itself, relative, so "RC" settles to (baseRow, baseCol).
  if (number.empty()) {
    out = base;
    flags |= relFlag;
    return true;
  }
  int64_t n = StrToInt32(number);
  // Bracketed numbers are offsets from the base; plain ones are 1-based positions. With base 5,
  // R[-2] gives 3 and R[-7] gives -2, which is refused; R3 gives 2, R0 gives -1, which becomes
  // 0xFFFFFFFF, and R-3 gives -4, which is refused.
  int64_t v = (flags & relFlag) ? n + static_cast<int64_t>(base) : n - 1;
  if (v < -1 || v > 0xFFFFFFFFLL || ((flags & relFlag) && v < 0)) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

} // namespace

std::string GetColString(uint32_t col) {
  std::string result;
  // The letters are a bijective base-26 number of the 1-based column. For col 27, n = 28 gives 'B'
  // (27 % 26 = 1), then n = 1 gives 'A', so the result is "AB". The 64-bit n keeps col 0xFFFFFFFF
  // from wrapping to 0.
  uint64_t n = static_cast<uint64_t>(col) + 1;
  while (n > 0) {
    uint64_t c = (n - 1) % 26;
    result.insert(result.begin(), static_cast<char>('A' + c));
    n = (n - c) / 26;
  }
  return result;
}

std::string GetCellString(uint32_t row, uint32_t col, TsRelFlags flags) {
  std::string s = (flags & rfRelCol) ? "" : "$";
  s += GetColString(col);
  s += (flags & rfRelRow) ? "" : "$";
  // Rows are written 1-based in 64 bits, so row 0xFFFFFFFF prints as 4294967296.
  s += std::to_string(static_cast<uint64_t>(row) + 1);
  return s;
}

bool ParseCellString(const std::string& text, uint32_t& row, uint32_t& col, TsRelFlags& flags) {
  row = 0;
  col = 0;
  flags = 0;
  if (text.empty()) return false;
  size_t n = text.size();
  bool absCol = text[0] == '$';
  size_t i = absCol ? 1 : 0;
  uint32_t c = 0;
  // Letters build the 1-based column; the first digit or '$' ends them, and any other byte fails.
  // "AB12" gives c = 1*26 + 2 = 28, later made 27.
  while (i < n) {
    char ch = UpCase(text[i]);
    if (ch >= 'A' && ch <= 'Z') {
      c = c * 26 + static_cast<uint32_t>(ch - 'A' + 1);
      if (c > MaxColNumber) return false;
      ++i;
      continue;
    }
    if (!IsDigit(ch) && ch != '$') return false;
    break;
  }
  col = c;
  if (!absCol) flags |= rfRelCol;
  // Text of letters only has no row and fails, and so does a '$' with nothing after it.
  if (i >= n) return false;
  bool absRow = false;
  if (text[i] == '$') {
    absRow = true;
    if (++i >= n) return false;
  }
  uint64_t r = 0;
  for (; i < n; ++i) {
    // Each digit is added in 64 bits and checked against 32 bits, so a too-long row fails rather
    // than wrapping.
    if (!IsDigit(text[i]) || (r = r * 10 + static_cast<uint64_t>(text[i] - '0')) > 0xFFFFFFFFULL) {
      row = 0;
      col = 0;
      flags = 0;
      return false;
    }
  }
  // With no letters, c stays 0 and col becomes 0xFFFFFFFF; likewise row 0, as in "A0", becomes
  // 0xFFFFFFFF.
  col = col - 1;
  row = static_cast<uint32_t>(r) - 1;
  if (!absRow) flags |= rfRelRow;
  return true;
}

bool ParseCellString(const std::string& text, uint32_t& row, uint32_t& col) {
  TsRelFlags flags;
  return ParseCellString(text, row, col, flags);
}

bool ParseCellRangeString(const std::string& text, uint32_t& row1, uint32_t& col1, uint32_t& row2,
                          uint32_t& col2, TsRelFlags& flags) {
  size_t p = text.find(':');
  if (p == std::string::npos) return false;
  TsRelFlags flags2 = 0;
  // The second corner goes first, into its own flags, because parsing the first corner zeroes
  // flags; if it fails, the first corner is not parsed.
  if (!ParseCellString(text.substr(p + 1), row2, col2, flags2)) return false;
  bool ok = ParseCellString(text.substr(0, p), row1, col1, flags);
  // The second corner's relative bits are added even when the first corner failed.
  if (flags2 & rfRelRow) flags |= rfRelRow2;
  if (flags2 & rfRelCol) flags |= rfRelCol2;
  return ok;
}

bool ParseCellRangeString(const std::string& text, uint32_t& row1, uint32_t& col1, uint32_t& row2,
                          uint32_t& col2) {
  TsRelFlags flags;
  return ParseCellRangeString(text, row1, col1, row2, col2, flags);
}

bool ParseSheetCellString(const std::string& text, std::string& sheetName, uint32_t& row, uint32_t& col,
                          char separator) {
  // The text is split at the first separator; without one, the sheet name is empty and the whole
  // text is parsed as a cell.
  size_t p = text.find(separator);
  if (p == std::string::npos) {
    sheetName.clear();
    return ParseCellString(text, row, col);
  }
  sheetName = text.substr(0, p);
  return ParseCellString(text.substr(p + 1), row, col);
}

bool ParseCellRowString(const std::string& text, uint32_t& row) {
  if (text.empty()) return false;
  std::string s = text[0] == '$' ? text.substr(1) : text;
  int64_t v;
  // An optional '$' is dropped and the rest follows the 32-bit integer rule; "0" wraps to row
  // 0xFFFFFFFF.
  if (!TryStrToInt32(s, v)) return false;
  row = static_cast<uint32_t>(v - 1);
  return true;
}

bool ParseCellColString(const std::string& text, uint32_t& col) {
  col = 0;
  if (text.empty()) return false;
  // Only letters may follow an optional '$', under the same MaxColNumber bound as ParseCellString.
  size_t i = text[0] == '$' ? 1 : 0;
  uint32_t c = 0;
  for (; i < text.size(); ++i) {
    if (!IsLetter(text[i])) return false;
    c = c * 26 + static_cast<uint32_t>(UpCase(text[i]) - 'A' + 1);
    if (c > MaxColNumber) return false;
  }
  col = c - 1;
  return true;
}

bool ParseCellString_R1C1(const std::string& text, uint32_t baseRow, uint32_t baseCol, uint32_t& row,
                          uint32_t& col, TsRelFlags& flags) {
  enum { None, RowPart, ColPart } part = None;
  std::string number;
  bool inBrackets = false;
  flags = 0;
  // Digits and '-' collect into number, and the row is settled when 'C' arrives, the column after
  // the loop. With base (4, 2), "R[1]C3" gives row 5 (relative), column 2 (absolute) and flags
  // rfRelRow.
  for (char ch : text) {
    switch (ch) {
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      number += ch;
      break;
    case 'R':
    case 'r':
      // 'R' is accepted once, and only as the first part.
      if (part != None) return false;
      part = RowPart;
      number.clear();
      break;
    case 'C':
    case 'c':
      // 'C' must follow the row part and must not stand inside brackets.
      if (inBrackets || part != RowPart) return false;
      if (!SettleR1C1Part(number, baseRow, rfRelRow, flags, row)) return false;
      number.clear();
      part = ColPart;
      inBrackets = false;
      break;
    case '[':
      // A bracket marks the current part relative before its number is settled.
      if (part == RowPart) flags |= rfRelRow;
      if (part == ColPart) flags |= rfRelCol;
      inBrackets = true;
      break;
    case ']':
      if (!inBrackets) return false;
      inBrackets = false;
      break;
    default:
      return false;
    }
  }
  // An unclosed bracket fails.
  if (inBrackets) return false;
  if (part == ColPart && !SettleR1C1Part(number, baseCol, rfRelCol, flags, col)) return false;
  return true;
}

bool ParseCellRangeString_R1C1(const std::string& text, uint32_t baseRow, uint32_t baseCol, uint32_t& row1,
                               uint32_t& col1, uint32_t& row2, uint32_t& col2, TsRelFlags& flags) {
  size_t p = text.find(':');
  if (p == std::string::npos) return false;
  TsRelFlags flags2 = 0;
  // The order is the same as in ParseCellRangeString, since ParseCellString_R1C1 zeroes the flags
  // it is given.
  if (!ParseCellString_R1C1(text.substr(p + 1), baseRow, baseCol, row2, col2, flags2)) return false;
  bool ok = ParseCellString_R1C1(text.substr(0, p), baseRow, baseCol, row1, col1, flags);
  if (flags2 & rfRelRow) flags |= rfRelRow2;
  if (flags2 & rfRelCol) flags |= rfRelCol2;
  return ok;
}

bool ParseSheetCellRangeString_R1C1(const std::string& text, uint32_t baseRow, uint32_t baseCol,
                                    std::string& sheet1, std::string& sheet2, uint32_t& row1, uint32_t& col1,
                                    uint32_t& row2, uint32_t& col2, TsRelFlags& flags) {
  sheet1.clear();
  sheet2.clear();
  std::string cells = text;
  // The sheet part ends at the first '!' and may name two sheets separated by ':'; each name is
  // unquoted.
  size_t p = text.find('!');
  if (p != std::string::npos) {
    std::string sheets = text.substr(0, p);
    cells = text.substr(p + 1);
    size_t q = sheets.find(':');
    if (q != std::string::npos) {
      sheet1 = SheetNameOfReference(sheets.substr(0, q));
      sheet2 = SheetNameOfReference(sheets.substr(q + 1));
    } else {
      sheet1 = SheetNameOfReference(sheets);
    }
  }
  if (cells.find(':') != std::string::npos)
    return ParseCellRangeString_R1C1(cells, baseRow, baseCol, row1, col1, row2, col2, flags);
  // A single cell sets both parts of the second corner to 0xFFFFFFFF.
  row2 = 0xFFFFFFFF;
  col2 = 0xFFFFFFFF;
  return ParseCellString_R1C1(cells, baseRow, baseCol, row1, col1, flags);
}

// Only a text of at least two bytes that starts and ends with the same quote is unquoted; "'abc"
// comes back unchanged.
std::string SheetNameOfReference(const std::string& text) {
  // A quoted sheet name doubles the quotes inside it ('It''s'!A1).
  if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front())
    return platform::rtl::DequoteStr(text, text.front());
  return text;
}
