#pragma once
// Cell references in A1 and R1C1 notation. Rows and columns are 0-based; a part of a reference
// can come out as 0xFFFFFFFF (for instance "A0" or a reference without column letters).
#include <cstdint>
#include <string>

// Which parts of a reference are relative: the row and column of a cell (or of the first corner of
// a range) and those of the second corner.
enum TsRelFlag : uint32_t { rfRelRow = 1, rfRelCol = 2, rfRelRow2 = 4, rfRelCol2 = 8 };
using TsRelFlags = uint32_t;

// Column letters: 0 is "A", 25 "Z", 26 "AA".
std::string GetColString(uint32_t col);
// "A1", "$A$1", "A$1" ...: "$" marks the parts whose relative flag is not set.
std::string GetCellString(uint32_t row, uint32_t col, TsRelFlags flags = rfRelRow | rfRelCol);

// A1 references. The column letters are bounded (at most 65535 columns) and so is the row number
// (32 bits): longer references fail.
bool ParseCellString(const std::string& text, uint32_t& row, uint32_t& col, TsRelFlags& flags);
bool ParseCellString(const std::string& text, uint32_t& row, uint32_t& col);
// "B2:A1": the corners are not reordered.
bool ParseCellRangeString(const std::string& text, uint32_t& row1, uint32_t& col1, uint32_t& row2,
                          uint32_t& col2, TsRelFlags& flags);
bool ParseCellRangeString(const std::string& text, uint32_t& row1, uint32_t& col1, uint32_t& row2,
                          uint32_t& col2);
// "Sheet!B3": the sheet name is kept as written, quotes included.
bool ParseSheetCellString(const std::string& text, std::string& sheetName, uint32_t& row, uint32_t& col,
                          char separator = '!');
bool ParseCellRowString(const std::string& text, uint32_t& row);
bool ParseCellColString(const std::string& text, uint32_t& col);

// R1C1 references relative to the cell (baseRow, baseCol). A malformed number raises
// EConvertError; a position outside 0..0xFFFFFFFF fails.
bool ParseCellString_R1C1(const std::string& text, uint32_t baseRow, uint32_t baseCol, uint32_t& row,
                          uint32_t& col, TsRelFlags& flags);
bool ParseCellRangeString_R1C1(const std::string& text, uint32_t baseRow, uint32_t baseCol, uint32_t& row1,
                               uint32_t& col1, uint32_t& row2, uint32_t& col2, TsRelFlags& flags);
bool ParseSheetCellRangeString_R1C1(const std::string& text, uint32_t baseRow, uint32_t baseCol,
                                    std::string& sheet1, std::string& sheet2, uint32_t& row1, uint32_t& col1,
                                    uint32_t& row2, uint32_t& col2, TsRelFlags& flags);

// The sheet name a reference's sheet part stands for: one pair of enclosing single or double
// quotes removed, doubled quotes inside read as one.
std::string SheetNameOfReference(const std::string& text);
