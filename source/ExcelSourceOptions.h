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
  void SetSheet(const std::string& Name);
  // The name the reader looks the sheet up by.
  const std::string& SheetRequested() const { return SheetAsWritten.empty() ? Sheet : SheetAsWritten; }
};

// Registers the workbook source ("Excel") with the family's session object factory.
void RegisterExcelSourceOptions();
