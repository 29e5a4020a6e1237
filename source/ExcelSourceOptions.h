#pragma once
// The session options of a workbook source: the file (from the file options), the sheet to read
// ("ALL" for every sheet in turn, '' for the first) and whether the first row holds the field
// names. They create and configure the Excel reader that the converter reads from.
#include "source/ExcelReader.h"
#include "source/FileSourceOptions.h"

class TExcelSourceOptions : public TFileSourceOptions {
public:
  std::string Sheet;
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
};

// Registers the workbook source ("Excel") with the family's session object factory.
void RegisterExcelSourceOptions();
