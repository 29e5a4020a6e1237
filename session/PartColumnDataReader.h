#pragma once
// A reader restricted to a list of columns of another reader: column I of it is column
// Indexes[I] of the inner reader. A selected column that the source does not have fails with a
// message naming it instead of reading out of range.
#include "session/FilterDataReader.h"

#include <memory>
#include <vector>

class TPartColumnDataReader : public TFilterDataReader {
public:
  // Names, when given, name the selected columns in the error texts (parallel to Indexes).
  TPartColumnDataReader(TDataReader& Inner, std::vector<int> Indexes, std::vector<std::string> Names = {});

  void Open() override;
  void OpenFirst(int N) override;
  void OpenForPreview() override;
  std::string GetFieldName(int I) override;
  std::string GetValue(int I) override;
  std::string FilteredValue(int I) override;
  void ReadFilteredValue(int I, std::string& Out) override;
  const std::string& FilteredValueRef(int I, std::string& Buffer) override;
  bool GetCellValue(int I, TCellValue& Out) override;
  int GetCellDecimals(int I) override;
  int GetFieldCount() override { return static_cast<int>(Indexes.size()); }

  const std::vector<int>& GetIndexes() const { return Indexes; }

private:
  int SourceIndex(int I);
  void CheckColumns();
  std::string ColumnText(int I) const;

  std::vector<int> Indexes;
  std::vector<std::string> Names;
};

// Holds the one column-restricted reader that the source options hand out.
class TPartColumnDataReaderAdapter {
public:
  // Frees the reader made before and makes a new one over Reader for the column indexes.
  TDataReader& GetReader(TDataReader& Reader, const std::vector<int>& Indexes,
                         const std::vector<std::string>& Names = {});
  void Reset() { Current.reset(); }

private:
  std::unique_ptr<TPartColumnDataReader> Current;
};
