#pragma once
// Reader of Excel 2.1 files: not a compound document but one plain BIFF2 record stream holding a
// single worksheet, whose cell records carry their formatting in three attribute bytes.
#include <string>

#include "spreadsheet/SpreadFormatRegistry.h"
#include "spreadsheet/biff/BIFFReader.h"

// Registers the format (kind sfExcel2) and keeps its id in sfidExcel2.
void RegisterBIFF2Format();
extern TsSpreadFormatID sfidExcel2;

// Record identifiers of BIFF2 that differ from the later versions.
namespace biff2 {
constexpr uint16_t BLANK = 0x0001;
constexpr uint16_t INTEGER = 0x0002;
constexpr uint16_t NUMBER = 0x0003;
constexpr uint16_t LABEL = 0x0004;
constexpr uint16_t BOOLERR = 0x0005;
constexpr uint16_t FORMULA = 0x0006;
constexpr uint16_t STRING = 0x0007;
constexpr uint16_t ROW = 0x0008;
constexpr uint16_t BOF = 0x0009;
constexpr uint16_t FORMAT = 0x001E;
constexpr uint16_t COLUMNDEFAULT = 0x0020;
constexpr uint16_t COLWIDTH = 0x0024;
constexpr uint16_t DEFAULTROWHEIGHT = 0x0025;
constexpr uint16_t WINDOW2 = 0x003E;
constexpr uint16_t XF = 0x0043;
constexpr uint16_t IXFE = 0x0044;
constexpr uint16_t FONTCOLOR = 0x0045;
} // namespace biff2

class TsSpreadBIFF2Reader : public TsSpreadBIFFReader {
public:
  // The rows of a BIFF2 sheet.
  static constexpr uint32_t kMaxRows2 = 16384;

  explicit TsSpreadBIFF2Reader(TsBasicWorkbook* workbook);

  // The stream starts with a BIFF2 BOF record of size 4 (bytes 09 00 04 00).
  static bool CheckFileFormat(TStream& stream);
  void ReadFromStream(TStream& stream, const std::string& password, TsStreamParams params) override;
  // FORMAT records are numbered by their order in the file: no built-in formats.
  void AddBuiltinNumFormats() override;
  // Reads a whole BIFF2 record stream into one sheet named "Sheet".
  void ReadBIFF2Stream(std::string_view stream);

protected:
  void PopulatePalette() override;
  void ReadSheetRecord(TBIFFRecord& rec) override;
  void ReadFont(TBIFFRecord& rec) override;
  void ReadFormat(TBIFFRecord& rec) override;
  void ReadXF(TBIFFRecord& rec) override;
  void ReadFormula(TBIFFRecord& rec) override;
  void ReadNumber(TBIFFRecord& rec) override;
  void ReadRowInfo(TBIFFRecord& rec) override;
  void ReadWindow2(TBIFFRecord& rec) override;

  // Row, column and the XF of the three attribute bytes (code 63: the last IXFE record's XF).
  void ReadRowColXF(TBIFFRecord& rec, uint32_t& row, uint32_t& col, uint32_t& xf) override;
  void ReadInteger(TBIFFRecord& rec);
  // The number road of INTEGER and NUMBER: a date when the XF's format is a date format.
  void WriteNumber2(uint32_t row, uint32_t col, uint32_t xf, double value);
  void WriteNumberOrDate2(TCell* cell, uint32_t xf, double value);
  void ReadColumnDefault(TBIFFRecord& rec);
  void ReadColWidth(TBIFFRecord& rec);
  void ReadFontColor(TBIFFRecord& rec);
  void ReadProtect2(TBIFFRecord& rec);
  void ReadPassword2(TBIFFRecord& rec);
  // XF byte 3 (alignment, borders, shading) and a format index of NumFormatList into fmt.
  void ApplyAttributes(TsCellFormat& fmt, uint8_t attributes);
  void SetNumberFormat2(TsCellFormat& fmt, uint32_t formatIndex);
  // A font index of an XF (no font 4 in the files) as a workbook font.
  int FontOf(uint32_t fileIndex);

  TsFont* CurrentFont = nullptr;
  uint16_t IXFE = 0;
};
