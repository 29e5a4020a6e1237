#pragma once
// The session options of a workbook source: the file (from the file options), the sheet to read
// ("ALL" for every sheet in turn, '' for the first) and whether the first row holds the field
// names. They create and configure the Excel reader that the converter reads from.
#include "source/ExcelReader.h"
#include "source/FileSourceOptions.h"

class TExcelSourceOptions : public TFileSourceOptions {
public:
  std::string Sheet;
  // The Sheet key as the session file holds it, when loading took apostrophes off it ('Q1' for
  // Sheet Q1), else empty: a run takes the sheet of exactly that name where the workbook has one
  // (SheetNameCandidates), and saving writes it back as it was.
  std::string SheetAsWritten;
  bool Header = false;
  TExcelReader* ExcelReader = nullptr; // the base's data reader, made by CreateDataReader

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;
  std::unique_ptr<TDataReader> CreateDataReader() override;
  void InitDataReader() override;
  bool HasHeader() override { return Header; }
  std::string GetSourceDesc() override;
  std::string GetItemPartDesc() override;
  void SetSheet(const std::string& Name);
  // The name the reader looks the sheet up by.
  const std::string& SheetRequested() const { return SheetAsWritten.empty() ? Sheet : SheetAsWritten; }
};

// The sheet name a folder session keeps for every file when the user picked Sheet in the first
// file of Files (the folder's files in run order): Sheet itself when it is not the first file's
// first sheet (a sheet chosen on purpose; a file without it fails by name) or when every other
// file has a sheet so named; '' (each file's first sheet) when the first file names its own sheets
// (a CSV file's one sheet is named after the file) or another workbook has no sheet so named.
// "ALL" and '' stay as they are. Files that cannot be read are left to the run to report.
std::string SheetForEveryFile(const std::string& Sheet, const std::vector<std::string>& Files);

// Registers the workbook source ("Excel") with the family's session object factory.
void RegisterExcelSourceOptions();
