/*
 * Collects written rows in memory. BeginRow sizes the row to the field names and SetValue fills
 * it. Write then stores the row, or in batch mode buffers it until BatchSize rows wait or
 * FlushBatch is called.
 */
#include "tests/session/support/MemoryDataWriter.h"

#include "platform/rtl/Exception.h"

#include <new>

void TMemoryDataWriter::BeginRow() {
  Row.assign(FieldNames.size(), std::string());
}

void TMemoryDataWriter::SetValue(int I, const std::string& Value) {
  if (I < 0 || static_cast<size_t>(I) >= Row.size())
    throw EListError("Memory writer field index out of range: " + std::to_string(I));
  Row[I] = Value;
}

void TMemoryDataWriter::Write() {
  // RowNumber counts every Write, failed ones too, and the out-of-memory row is checked before
  // either mode.
  ++RowNumber;
  if (RowNumber == OutOfMemoryAtRow) throw std::bad_alloc();
  if (!BatchMode) {
    if (FailWriteAtRows.count(RowNumber))
      throw Exception("Injected write failure at row " + std::to_string(RowNumber));
    Written.push_back(Row);
    return;
  }
  Batch.push_back(Row);
  BatchNumbers.push_back(RowNumber);
  // A BatchSize of 0 or less leaves flushing to the caller.
  if (BatchSize > 0 && static_cast<int>(Batch.size()) >= BatchSize) FlushBatch();
}

// A batch fails as a whole when any of its rows is marked to fail.
void TMemoryDataWriter::FlushBatch() {
  BatchBadRows.clear();
  BatchError.clear();
  BatchErrors = 0;
  bool Fails = false;
  for (int N : BatchNumbers)
    if (FailWriteAtRows.count(N)) Fails = true;
  // The moved-from vectors are cleared so the next batch starts empty.
  auto Rows = std::move(Batch);
  auto Numbers = std::move(BatchNumbers);
  Batch.clear();
  BatchNumbers.clear();
  if (!Fails) {
    for (auto& R : Rows)
      Written.push_back(std::move(R));
    return;
  }
  for (const auto& R : Rows) {
    std::string Line;
    for (size_t I = 0; I < R.size(); ++I)
      Line += (I ? "," : "") + R[I];
    BatchBadRows += Line + "\r\n";
  }
  // A batch of rows 4 to 6 with one row marked, for example, gives 3 errors, and the message names
  // rows 4-6.
  BatchErrors = static_cast<int>(Rows.size());
  BatchError = "Injected batch failure at rows " + std::to_string(Numbers.front()) + "-" +
               std::to_string(Numbers.back());
  throw EBatchRowsFailed(BatchError);
}
