#pragma once
// Reader of Excel 97-2003 workbooks: the BIFF8 record stream "Workbook" of a compound document,
// with its Unicode strings (which may go on in CONTINUE records) and shared-string table.
#include <string>
#include <unordered_map>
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

  // One SUPBOOK record: Kind 0 another workbook, 1 this workbook, 2 add-in functions, 3 a DDE
  // or OLE link.
  struct TsBIFF8ExternBook {
    int32_t Kind = 0;
    std::string BookName;
    std::string SheetNames; // joined with TAB
  };
  // One entry of the EXTERNSHEET record.
  struct TsBIFF8ExternSheet {
    uint16_t Book = 0;
    int16_t FirstSheet = 0;
    int16_t LastSheet = 0;
  };
  const std::vector<TsBIFF8ExternBook>& GetExternBooks() const { return ExternBooks; }

  // "C:\a b\x.xls" as "file:///C:/a%20b/x.xls", a UNC path "\\host\share\x" as
  // "file://host/share/x".
  static std::string FileNameToUri(const std::string& fileName);

protected:
  void PopulatePalette() override;
  void ReadGlobalsRecord(TBIFFRecord& rec) override;
  void ReadSheetRecord(TBIFFRecord& rec) override;
  void ReadXF(TBIFFRecord& rec) override;
  void ReadSST(TBIFFRecord& rec);
  void ReadLabelSST(TBIFFRecord& rec);
  void ReadRichString(TBIFFRecord& rec) override;
  void ReadWorksheet() override;
  size_t PageBreakEntrySize() const override { return 6; }
  void ReadHeaderFooter(TBIFFRecord& rec, bool isHeader) override;
  void ReadNote(TBIFFRecord& rec) override;
  bool ReadRPNSheetIndex(TBIFFRecord& rec, int32_t& firstSheet, int32_t& lastSheet) override;
  void ReadExternSheet(TBIFFRecord& rec);
  void ReadSupBook(TBIFFRecord& rec);
  void ReadHyperlink(TBIFFRecord& rec);
  void ReadHyperlinkToolTip(TBIFFRecord& rec);
  void ReadSheetExt(TBIFFRecord& rec);
  void ReadObj(TBIFFRecord& rec);
  void ReadTXO(TBIFFRecord& rec);
  void ReadContinue(TBIFFRecord& rec);
  // A UTF-16 text of count characters without option byte, up to its first zero character.
  std::string ReadUtf16Chars(TBIFFRecord& rec, size_t count);

  // A Unicode string of count characters (option byte first), following CONTINUE records;
  // with full set the rich-text runs (into runs, when given) and the extended data are read too.
  // chars, when given, gets the characters read. A string that needs a CONTINUE record where
  // none follows raises EBIFFStringCut.
  std::string ReadWideString(TBIFFRecord& rec, uint32_t count, bool full = true,
                             TsRichTextParams* runs = nullptr, uint32_t* chars = nullptr);
  std::string ReadText(TBIFFRecord& rec, uint32_t count, bool full = true,
                       TsRichTextParams* runs = nullptr) override;

private:
  std::vector<SharedString> SharedStrings;
  // The pool handle of each plain shared string once a cell used it (0 before): a column of
  // repeated texts is interned once, not once per cell.
  std::vector<uint32_t> SharedTextIds;
  bool SSTRead = false;
  // The SST record ended before the strings it declares: cells that name a lost string fail
  // their rows instead of the whole read.
  bool SSTShort = false;
  std::unordered_map<uint32_t, std::string> Comments; // texts of the sheet by object id
  bool CommentPending = false;
  uint16_t CommentObjectId = 0;
  uint16_t CommentTextLength = 0;
  std::vector<TsBIFF8ExternBook> ExternBooks;
  std::vector<TsBIFF8ExternSheet> ExternSheets;
};
