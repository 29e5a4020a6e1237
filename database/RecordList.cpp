/*
 * Keeps one vector of texts per record of a batch and grows the outer list only when a batch is
 * longer than any batch before it. RecordIndex marks the current record: NewRecord advances it,
 * SetValue writes into it, and GetValue or GetRecord read records by index. Clear only resets
 * RecordIndex, so the stored texts are overwritten rather than freed.
 */
#include "database/RecordList.h"

#include "platform/rtl/Exception.h"

void TRecordList::NewRecord() {
  ++RecordIndex;
  // At most one record is appended, because RecordIndex grows by one per call. After Clear, the
  // first NewRecord reuses Records[0].
  if (static_cast<int>(Records.size()) < RecordIndex + 1) Records.emplace_back();
  auto& R = Records[static_cast<size_t>(RecordIndex)];
  // Emptied, not replaced: the texts keep their buffers for the next batch.
  R.resize(static_cast<size_t>(FieldCount));
  for (std::string& S : R)
    S.clear();
}

const std::vector<std::string>& TRecordList::GetRecord(int Index) const {
  if (Index < 0 || static_cast<int>(Records.size()) < Index + 1)
    throw Exception("TRecordList RecordIndex out of range");
  return Records[static_cast<size_t>(Index)];
}

void TRecordList::SetValue(int FieldIndex, const std::string& Value) {
  // SetValue before the first NewRecord, while RecordIndex is -1, throws.
  if (RecordIndex < 0 || static_cast<int>(Records.size()) < RecordIndex + 1)
    throw Exception("TRecordList RecordIndex out of range");
  auto& R = Records[static_cast<size_t>(RecordIndex)];
  if (FieldIndex < 0 || static_cast<int>(R.size()) < FieldIndex + 1)
    throw Exception("TRecordList FieldIndex out of range");
  R[static_cast<size_t>(FieldIndex)] = Value;
}

const std::string& TRecordList::GetValue(int Index, int FieldIndex) const {
  const auto& R = GetRecord(Index);
  if (FieldIndex < 0 || static_cast<int>(R.size()) < FieldIndex + 1)
    throw Exception("TRecordList FieldIndex out of range");
  return R[static_cast<size_t>(FieldIndex)];
}
