#pragma once
// The option object of one source: it owns the data reader, the source's column names, a sample
// of its first rows, the user's column selection and the table structure of the source. The
// edition's source kinds derive from it.
#include "session/DataConvertModel.h"
#include "session/DataReader.h"
#include "session/PartColumnDataReader.h"
#include "session/SampleRows.h"
#include "session/TableStruct.h"

#include <memory>
#include <string>
#include <vector>

class TSourceOptions : public TDataConvertModel {
public:
  TSourceOptions() = default;

  std::string SetType = "SetType1To1"; // "SetTypeNTo1" or "SetTypeNToN" inside an N-item set
  std::string SourceName;              // the source's short name (a file's name without extension)
  std::string ItemName;                // the convert item's name (a file or sheet name)
  bool MapColumns = false;
  std::vector<std::string> SelectedColumns;     // 0-based column indexes in decimal, in output order
  std::vector<std::string> SelectedColumnNames; // parallel to SelectedColumns
  std::vector<std::string> ColumnNames;         // all columns of the current source
  TSampleRows SampleRows;                       // at most 10 rows
  TSampleDecimals SampleDecimals;               // parallel to SampleRows
  std::unique_ptr<TDataReader> DataReader;
  std::unique_ptr<TTableStruct> TableStruct;
  TPartColumnDataReaderAdapter ColumnAdapter;

  // Makes the table structure and the data reader (idempotent); whoever creates source options
  // calls it once the object is complete (the factory does).
  void EnsureObjects();
  // The data reader; raises when the subclass made none.
  TDataReader& Reader();

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;
  // Opens the source for its first rows: column names and sample rows.
  void AfterLoad() override;
  std::string GetDescription() override;

  virtual std::unique_ptr<TTableStruct> CreateTableStruct();
  // The reader to convert from: the data reader itself when all columns are selected in source
  // order, else a column-restricted reader over it.
  virtual TDataReader& GetDataReader();
  virtual std::unique_ptr<TDataReader> CreateDataReader() = 0;
  // Configures DataReader from the options (file, sheet, header ...).
  virtual void InitDataReader() = 0;
  virtual void PrepareDataReader() { InitDataReader(); }
  virtual void UpdateTableStructFields();
  virtual std::vector<std::string> GetSelectedColumnNames();
  // Clears the selection when an index points past the last column.
  virtual void CheckSelectedColumns();
  virtual bool HasHeader() { return true; }
  virtual void BeforePrepareConvert() {}
  // Position of Name in ColumnNames ignoring letter case, -1 when absent.
  virtual int IndexOfColumn(const std::string& Name);
  virtual void RefreshTableStruct() { UpdateTableStructFields(); }
  virtual std::string GetSourceDesc() = 0;
  // What is read of each item of a set ("the first sheet of each file"); '' when an item is read
  // whole.
  virtual std::string GetItemPartDesc() { return ""; }
  virtual std::string GetSourceName() = 0;
  // Points the options at another item of a set.
  virtual void SetSourceName(const std::string& Name) = 0;
  virtual void SetSourceProperty(const std::string& Name, const std::string& Value) = 0;
  virtual std::string GetSourceProperty(const std::string& Name) = 0;
  // True for sources read from a file, whose GetSourceDesc then names that file.
  virtual bool IsFileSource() { return false; }

  // Before a run: samples the source again and settles the column selection.
  void PrepareConvert();
  void SelectAllColumns();
  void ClearSelectedColumns();
  void AddSelectedColumn(int Index, const std::string& Name);
  bool IsColumnSelected(int Index) const;
  int IndexOfSelectedColumn(int Index) const;
  int GetSelectedColumnCount() const { return static_cast<int>(SelectedColumns.size()); }
  int GetOriginColumnCount() const { return static_cast<int>(ColumnNames.size()); }
  platform::rtl::StringList GetFieldTypeList();

  // Carries the selection over when an N-item set moved to another item whose columns were
  // just read; Previous holds the column names of the item before.
  void CarrySelectionToNewItem(const std::vector<std::string>& Previous);
  // SelectedColumns := each selected name's position among the current columns (-1 when absent).
  void ResolveSelectedColumnsByName();
};
