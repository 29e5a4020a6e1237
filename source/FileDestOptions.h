#pragma once
// The session option objects of a file destination: the destination file and its encoding,
// the per-column settings stored as one "Fields" text, and the options of the concrete file
// type, which hold that type's writer. Also the fields-map text of the Map Fields dialog.
#include "session/DestOptions.h"
#include "session/IDateFormatMatcher.h"

#include <memory>
#include <string>
#include <vector>

class TConvertSessionObjectFactory;
class TFileWriter;

class TDestFileOptions : public TDataConvertModel {
public:
  std::string DestFile;
  std::string Encoding; // "ANSI", "UTF-8", "UTF-8 + BOM", "Unicode", "Unicode Big Endian"

  // Keys "DestFile" and "Encoding"; older sessions' "DataFile" and "UseUnicode" are read when
  // the current keys are missing or empty, and never written.
  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;
};

// What a file destination needs of the options of its concrete file type (supplied by the
// session object factory's NewDestTypeOptions): its own session keys, one file writer at a
// time, the column lists, and which fields are date fields.
class TDestTypeOptions : public TDataConvertModel, public IDateFormatMatcher {
public:
  virtual void SetFileName(const std::string& FileName) = 0;
  // Creates the writer (replacing one held before) and keeps it.
  virtual void CreateWriter() = 0;
  virtual TFileWriter* GetWriter() = 0;
  virtual void FreeWriter() = 0;
  virtual void AssignFieldLists(const std::vector<std::string>& Names, const TNameValueList& DateFormats,
                                const TNameValueList& NullIfs,
                                const std::vector<std::string>& NumericFields) = 0;
  virtual void AssignFieldNames(const std::vector<std::string>& Names) = 0;
  virtual void SetFlag(bool Flag) = 0;
  virtual bool NeedRefreshAfterNTo1First() { return false; }
};

class TFileDestOptions : public TDestOptions {
public:
  // The type options come from the factory's NewDestTypeOptions(FileType); this edition's
  // factory supplies none, and such a destination can be saved and loaded but not written.
  TFileDestOptions(TConvertSessionObjectFactory& Factory, const std::string& FileType);
  explicit TFileDestOptions(std::unique_ptr<TDestTypeOptions> TypeOptions);
  ~TFileDestOptions() override;

  std::unique_ptr<TDestFileOptions> FileOptions;
  std::unique_ptr<TDestTypeOptions> TypeOptions; // may be none

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  // Raises "TFileDestOptions.LoadFromFile, Parse Fields Error." for a "Fields" entry of fewer
  // than 4 cells. Adds to the columns already held.
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;
  void CreateDataWriter() override {}
  void FreeDataWriter() override;
  void PrepareDataWriter() override;
  bool NeedRefreshAfterNTo1First() override;
  void RefreshAfterNTo1First(const std::vector<std::string>& ColumnNames) override;
  std::string GetTargetDesc() override;
  std::string GetTargetName() override;
  void InitItemInfos() override {}
  std::string GetOutputFileName() override { return GetDestFileName(); }
  std::string GetDestFileName() const { return FileOptions->DestFile; }

  // The "Fields" text: per field "name**date format*NULLIF", joined by "|".
  std::string GetFieldsText() const;
};

struct TFieldsMapItemInfo {
  bool Include = false;
  std::string SourceField;
  std::string DestField;
  std::string DateFormat;
  std::string NullIf; // not part of the text
  bool IsNumeric = false;
};
using TFieldsMapItemInfos = std::vector<TFieldsMapItemInfo>;

// Rows joined by "|", cells by "*": include, source field, destination field, then optionally
// the date format and the numeric flag. A row of fewer than 3 cells raises EListError; an
// include or numeric cell that is no Boolean text raises EConvertError
// "\"<cell>\" is not a valid boolean.".
TFieldsMapItemInfos ParseFieldsMapItemInfos(const std::string& Text);
