#pragma once
// The raw texts of the rows of the current batch, kept for the replay of a failed batch and for
// the bad-row file. Record lists are reused after Clear, so a batch allocates nothing new.
#include <string>
#include <vector>

class TRecordList {
public:
  int RecordIndex = -1;
  int FieldCount = 0;
  std::vector<std::vector<std::string>> Records;

  void SetFieldCount(int Count) { FieldCount = Count; }
  void NewRecord();
  void Clear() { RecordIndex = -1; }
  void SetValue(int FieldIndex, const std::string& Value);
  const std::string& GetValue(int Index, int FieldIndex) const;
  const std::vector<std::string>& GetRecord(int Index) const;
  int Count() const { return RecordIndex + 1; }
};
