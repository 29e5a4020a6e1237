#pragma once
// The base of every spreadsheet format reader. A reader is created for one open attempt of one
// file, reads it into the workbook and is freed. The base turns the file into a stream (memory,
// buffered or plain file stream, chosen by the workbook's options) and a stream into text lines;
// a format reader overrides ReadFromStream (record and zip formats) or ReadFromStrings (line
// formats). Detection asks the class operation CheckFileFormat without creating a reader.
//
// C++ has no virtual constructors: readers are created through their class reference
// (SpreadReaderClass<T>, SpreadFormatRegistry.h), which constructs the reader and then runs its
// AddBuiltinNumFormats override. A format reader's constructor therefore must not rely on the
// built-in number formats being present yet.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/StringList.h"
#include "spreadsheet/CellFormatList.h"
#include "spreadsheet/Font.h"
#include "spreadsheet/SpreadTypes.h"

class TStream;
class TsBasicWorkbook;
class TsWorkbook;
class TsWorksheet;

using TsStreamParams = uint32_t;

// Format limits of a reader (writers use them; the base reads only MaxColCount).
struct TsSpreadsheetFormatLimitations {
  uint32_t MaxRowCount = 65536;
  uint32_t MaxColCount = 256;
  int32_t MaxPaletteSize = 2147483647;
  int32_t MaxSheetNameLength = 2147483647;
  int32_t MaxCharsInTextCell = 0;
};

class TsBasicSpreadReaderWriter {
public:
  explicit TsBasicSpreadReaderWriter(TsBasicWorkbook* workbook) : FWorkbook(workbook) {}
  virtual ~TsBasicSpreadReaderWriter() = default;
  TsBasicSpreadReaderWriter(const TsBasicSpreadReaderWriter&) = delete;
  TsBasicSpreadReaderWriter& operator=(const TsBasicSpreadReaderWriter&) = delete;

  TsSpreadsheetFormatLimitations Limitations() const { return FLimitations; }
  TsBasicWorkbook* Workbook() const { return FWorkbook; }

protected:
  TsBasicWorkbook* FWorkbook;
  TsWorksheet* FWorksheet = nullptr;
  TsSpreadsheetFormatLimitations FLimitations;
};

class TsBasicSpreadReader : public TsBasicSpreadReaderWriter {
public:
  using TsBasicSpreadReaderWriter::TsBasicSpreadReaderWriter;
  virtual void ReadFromFile(const std::string& fileName, const std::string& password,
                            TsStreamParams params) = 0;
  virtual void ReadFromStream(TStream& stream, const std::string& password, TsStreamParams params) = 0;
  virtual void ReadFromStrings(const platform::rtl::StringList& lines, TsStreamParams params) = 0;
};

class TsCustomSpreadReader : public TsBasicSpreadReader {
public:
  explicit TsCustomSpreadReader(TsBasicWorkbook* workbook);
  ~TsCustomSpreadReader() override;

  // Class operation of detection: true unless the stream starts with the zip signature.
  static bool CheckFileFormat(TStream& stream);
  // A reader with a content check of its own that still reads text files which fail it (an
  // HTML page that starts otherwise): the file's extension claims a text file for it.
  static constexpr bool kReadsTextByName = false;
  // Class operation of container formats: whether the container holds this format's content.
  static bool CheckContainerContent(TStream& stream);

  // Opens the file as the workbook's options say (boFileStream, else boBufStream, else the whole
  // file in memory) and calls ReadFromStream. The file-open error passes through.
  void ReadFromFile(const std::string& fileName, const std::string& password, TsStreamParams params) override;
  // Splits the stream into lines (CR, LF or CR LF) and calls ReadFromStrings.
  void ReadFromStream(TStream& stream, const std::string& password, TsStreamParams params) override;
  // Raises "Tried to read a spreadsheet using an unsupported format".
  void ReadFromStrings(const platform::rtl::StringList& lines, TsStreamParams params) override;
  virtual void AddBuiltinNumFormats() {}

  // Record readers of the binary formats; the base raises.
  virtual void ReadBlank(TStream& stream);
  virtual void ReadBool(TStream& stream);
  virtual void ReadFormula(TStream& stream);
  virtual void ReadLabel(TStream& stream);
  virtual void ReadNumber(TStream& stream);

  // Tidying after each sheet: a common row height (column width) becomes the sheet's default
  // and the row (column) records that carry nothing else are removed.
  void FixCols(TsWorksheet* sheet);
  void FixRows(TsWorksheet* sheet);

  bool IsVirtualMode() const { return FIsVirtualMode; }

  // Formula cells that carry no result (some writers store the formula alone): counted per sheet,
  // the first few cells kept, and told once in the workbook's notes when the sheet ends, since
  // such a cell reads as empty.
  void NoteFormulaWithoutValue(uint32_t row, uint32_t col);
  void TellFormulasWithoutValue(const std::string& sheetName);

protected:
  std::unique_ptr<TsCellFormatList> CellFormatList; // made by the readers that need it
  std::vector<std::unique_ptr<TsFont>> FontList;    // the file's fonts in file order
  TCell VirtualCell;                                // reused for every cell in virtual mode
  bool FIsVirtualMode = false;
  platform::rtl::StringList NumFormatList; // the file's number-format texts

private:
  uint64_t FFormulasWithoutValue = 0;
  std::string FFirstFormulasWithoutValue; // "B2, B4, ..."
};
