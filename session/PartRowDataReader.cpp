#include "session/PartRowDataReader.h"

#include "platform/rtl/Exception.h"

#include <algorithm>

void TPartRowDataReader::Open() {
  Reader->Open();
  Positioned = false;
  Exhausted = false;
  RangeTold = false;
}

void TPartRowDataReader::OpenForPreview() {
  Reader->OpenForPreview();
  Positioned = false;
  Exhausted = false;
}

void TPartRowDataReader::OpenFirst(int N) {
  Reader->OpenFirst(N);
  Positioned = false;
  Exhausted = false;
}

int TPartRowDataReader::GetRowCount() {
  long long Count = static_cast<long long>(Reader->GetRowCount()) - (FirstRow - 1);
  if (RowCount > 0) Count = std::min<long long>(RowCount, Count);
  return static_cast<int>(std::max<long long>(Count, 0));
}

void TPartRowDataReader::RaiseSkipPastEnd(int Total) const {
  throw Exception("Error: Skip rows (" + std::to_string(FirstRow - 1) + ") >= Total rows (" +
                  std::to_string(Total) + ")");
}

void TPartRowDataReader::GotoIndex(int I) {
  Positioned = true;
  Exhausted = false;
  try {
    Reader->GotoIndex(FirstRow - 1 + I);
  } catch (const std::exception& E) {
    RethrowIfOutOfMemory(E);
    // A source counted only as it was read may hold fewer rows than the skip.
    if (I == 0 && FirstRow > 1 && !Reader->IsRowCountUnknown() && Reader->GetRowCount() < FirstRow)
      RaiseSkipPastEnd(Reader->GetRowCount());
    throw;
  }
}

bool TPartRowDataReader::HasNext() {
  if (!Positioned) {
    // The converter moves a reader to its first row only when it counts rows; a source that
    // only estimates its rows may count none yet, and must still start after the skip.
    Positioned = true;
    if (FirstRow > 1) {
      const int Total = Reader->IsRowCountUnknown() ? -1 : Reader->GetRowCount();
      // A source of no rows has none to skip either; one that shows only now that it ends
      // before the skip fails as a counted one does at once.
      Exhausted = Total == 0;
      if (Total > 0 && Total < FirstRow) RaiseSkipPastEnd(Total);
      if (!Exhausted) GotoIndex(0);
    }
  }
  if (Exhausted || (RowCount > 0 && GetRowIndex() >= RowCount)) return false;
  return Reader->HasNext();
}

std::string TPartRowDataReader::RangeText() const {
  const std::string From = "Rows " + std::to_string(FirstRow);
  if (RowCount <= 0) return From + " to the end are imported";
  return From + " to " + std::to_string(static_cast<long long>(FirstRow) + RowCount - 1) + " are imported";
}

std::vector<std::string> TPartRowDataReader::TakeMessages() {
  std::vector<std::string> Out = Reader->TakeMessages();
  if (!RangeTold) {
    Out.insert(Out.begin(), RangeText());
    RangeTold = true;
  }
  return Out;
}
