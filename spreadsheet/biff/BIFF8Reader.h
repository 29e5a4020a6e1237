#pragma once
// Reader of Excel 97-2003 workbooks: the BIFF8 record stream "Workbook" of a compound document,
// with its Unicode strings (which may go on in CONTINUE records) and shared-string table.
#include <string>
#include <vector>

#include "spreadsheet/SpreadFormatRegistry.h"
#include "spreadsheet/biff/BIFFReader.h"

// Registers the format (kind sfExcel8) and keeps its id in sfidExcel8.
void RegisterBIFF8Format();
extern TsSpreadFormatID sfidExcel8;

class TsSpreadBIFF8Reader : public TsSpreadBIFFReader {
public:
  explicit TsSpreadBIFF8Reader(TsBasicWorkbook* workbook);

  // A compound document with a top-level stream named exactly "Workbook".
  static bool CheckFileFormat(TStream& stream);
  static bool CheckContainerContent(TStream& stream);
  void ReadFromStream(TStream& stream, const std::string& password, TsStreamParams params) override;

  struct SharedString {
    std::string Text;
    TsRichTextParams Runs; // font indexes of the file
  };
  const std::vector<SharedString>& GetSharedStrings() const { return SharedStrings; }

protected:
  void PopulatePalette() override;
  void ReadGlobalsRecord(TBIFFRecord& rec) override;
  void ReadSheetRecord(TBIFFRecord& rec) override;
  void ReadFont(TBIFFRecord& rec) override;
  void ReadFormat(TBIFFRecord& rec) override;
  void ReadXF(TBIFFRecord& rec) override;
  void ReadBoundSheet(TBIFFRecord& rec) override;
  void ReadLabel(TBIFFRecord& rec) override;
  void ReadRichString(TBIFFRecord& rec) override;
  void ReadStringRecord(TBIFFRecord& rec) override;
  void ReadSST(TBIFFRecord& rec);
  void ReadLabelSST(TBIFFRecord& rec);

  // A Unicode string of count characters (option byte first), following CONTINUE records;
  // with full set the rich-text runs (into runs, when given) and the extended data are read too.
  std::string ReadWideString(TBIFFRecord& rec, uint32_t count, bool full = true,
                             TsRichTextParams* runs = nullptr);

private:
  std::vector<SharedString> SharedStrings;
  bool SSTRead = false;
};
