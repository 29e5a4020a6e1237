#pragma once
// The option object of one destination: it holds the data writer of a run and the per-column
// settings of the target page (field names, date formats, NULLIF values, numeric flags). The
// edition's destination kinds derive from it and write its keys.
#include "platform/rtl/NameValueList.h"
#include "session/DataConvertModel.h"
#include "session/DataWriter.h"
#include "session/IDateFormatMatcher.h"

#include <string>
#include <vector>

// One mapped destination column.
struct TDestItemInfo {
  std::string Name;
  std::string DateFormat;
  std::string NullIf;
  bool IsNumeric = false;
};

class TDestOptions : public TDataConvertModel {
public:
  std::vector<std::string> FieldNames;
  TNameValueList DateFormats; // name=date format
  TNameValueList NullIfs;     // name=NULLIF value
  std::vector<std::string> NumericFields;
  TDataWriter* DataWriter = nullptr;               // chosen by PrepareDataWriter; owned by the subclass
  IDateFormatMatcher* DateFormatMatcher = nullptr; // set by the subclass
  bool IsNTo1 = false;
  bool IsFirstItem = false;
  bool IsLastItem = false;

  bool IsEqual(const TDataConvertModel& Other) const override;

  virtual std::vector<std::string> NewFieldList() { return {}; }
  virtual void CreateDataWriter() = 0;
  virtual void FreeDataWriter() { DataWriter = nullptr; }
  // Chooses and configures the writer for a run and stores it in DataWriter.
  virtual void PrepareDataWriter() = 0;
  virtual bool NeedRefreshAfterNTo1First() { return false; }
  virtual void RefreshAfterNTo1First(const std::vector<std::string>& /*ColumnNames*/) {}
  virtual bool NeedConvertData() { return true; }
  virtual std::string GetTargetDesc() = 0;
  virtual std::string GetTargetName() = 0;
  virtual void InitItemInfos() = 0;
  // The file that the destination writes instead of a database (an SQL file), empty when none.
  virtual std::string GetOutputFileName() { return ""; }

  // Before a run.
  void PrepareConvert();
  // Keeps the date format only for a field that the matcher knows as a date/time field.
  void AddItemInfo(const TDestItemInfo& Info);
  // The same for a record read from a session file, without the date-field test.
  void LoadItemInfo(const TDestItemInfo& Info);
  void ClearItemInfos();
  std::string GetFieldName(int I) const;
  std::string GetDateFormat(int I) const;
  std::string GetNullIf(int I) const;
  bool IsNumericField(int I) const;
  int GetFieldCount() const { return static_cast<int>(FieldNames.size()); }

private:
  void AddInfo(const TDestItemInfo& Info, bool CheckDateField);
};
