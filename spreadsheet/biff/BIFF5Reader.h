#pragma once
// Reader of Excel 5 workbooks: the BIFF5 record stream "Book" of a compound document. Its texts
// are 8-bit, in the code page of the CODEPAGE record (cp1252 when there is none), and are
// converted to UTF-8.
#include <string>

#include "spreadsheet/SpreadFormatRegistry.h"
#include "spreadsheet/biff/BIFFReader.h"

// Registers the format (kind sfExcel5) and keeps its id in sfidExcel5.
void RegisterBIFF5Format();
extern TsSpreadFormatID sfidExcel5;

class TsSpreadBIFF5Reader : public TsSpreadBIFFReader {
public:
  explicit TsSpreadBIFF5Reader(TsBasicWorkbook* workbook);

  // A compound document with a top-level stream named exactly "Book".
  static bool CheckFileFormat(TStream& stream);
  static bool CheckContainerContent(TStream& stream);
  void ReadFromStream(TStream& stream, const std::string& password, TsStreamParams params) override;

protected:
  void PopulatePalette() override;
  void ReadXF(TBIFFRecord& rec) override;
  void ReadGlobalsRecord(TBIFFRecord& rec) override;
  void ReadSheetRecord(TBIFFRecord& rec) override;
  bool ReadRPNSheetIndex(TBIFFRecord& rec, int32_t& firstSheet, int32_t& lastSheet) override;
};
