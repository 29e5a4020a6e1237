#include "session/PartRowDataReader.h"

#include <algorithm>

int TPartRowDataReader::GetRowCount() {
  long long Left = static_cast<long long>(Reader->GetRowCount()) - (FirstRow - 1);
  long long Count = std::min<long long>(RowCount, Left);
  return static_cast<int>(std::max<long long>(Count, 0));
}

bool TPartRowDataReader::HasNext() {
  if (Reader->IsRowCountUnknown() && GetRowIndex() >= RowCount) return false;
  return Reader->HasNext();
}
