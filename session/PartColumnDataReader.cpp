/*
 * Serves only the selected columns of an inner reader, mapping each position through Indexes on
 * every call. Each open checks all indexes against the inner reader's field count, and every
 * per-column access checks again, so a selected column the source lacks fails with a named error
 * rather than reading out of range. The adapter owns the one reader it hands out and replaces it
 * on each request.
 */
#include "session/PartColumnDataReader.h"

#include "platform/rtl/Exception.h"

#include <memory>

TPartColumnDataReader::TPartColumnDataReader(TDataReader& Inner, std::vector<int> AIndexes,
                                             std::vector<std::string> ANames)
    : TFilterDataReader(Inner), Indexes(std::move(AIndexes)), Names(std::move(ANames)) {}

std::string TPartColumnDataReader::ColumnText(int I) const {
  std::string Text = "Selected column ";
  // The given name when not empty, else the 1-based source column, else the 1-based position: with
  // Indexes {4} and no names, position 0 reads "Selected column 5".
  if (I >= 0 && static_cast<size_t>(I) < Names.size() && !Names[I].empty())
    Text += "\"" + Names[I] + "\"";
  else if (I >= 0 && static_cast<size_t>(I) < Indexes.size())
    Text += std::to_string(Indexes[I] + 1);
  else {
    // A position outside both lists, such as 7, reads "Selected column #8".
    Text += '#';
    Text += std::to_string(I + 1);
  }
  return Text;
}

void TPartColumnDataReader::CheckColumns() {
  int Count = Reader->GetFieldCount();
  for (size_t I = 0; I < Indexes.size(); ++I)
    if (Indexes[I] < 0 || Indexes[I] >= Count)
      throw Exception(ColumnText(static_cast<int>(I)) + " is not a column of the source (" +
                      Reader->GetSourceDesc() + ")");
}

void TPartColumnDataReader::Open() {
  Reader->Open();
  // The check uses the field count the inner reader gives once it is opened.
  CheckColumns();
}

void TPartColumnDataReader::OpenFirst(int N) {
  Reader->OpenFirst(N);
  CheckColumns();
}

void TPartColumnDataReader::OpenForPreview() {
  Reader->OpenForPreview();
  CheckColumns();
}

int TPartColumnDataReader::SourceIndex(int I) {
  if (I < 0 || static_cast<size_t>(I) >= Indexes.size())
    throw EListError("Column index out of bounds (" + std::to_string(I) + ")");
  int Index = Indexes[I];
  if (Index < 0 || Index >= Reader->GetFieldCount())
    throw Exception(ColumnText(I) + " is not a column of the source (" + Reader->GetSourceDesc() + ")");
  return Index;
}

std::string TPartColumnDataReader::GetFieldName(int I) {
  return Reader->GetFieldName(SourceIndex(I));
}
std::string TPartColumnDataReader::GetValue(int I) {
  return Reader->GetValue(SourceIndex(I));
}
std::string TPartColumnDataReader::FilteredValue(int I) {
  return Reader->FilteredValue(SourceIndex(I));
}
void TPartColumnDataReader::ReadFilteredValue(int I, std::string& Out) {
  Reader->ReadFilteredValue(SourceIndex(I), Out);
}
const std::string& TPartColumnDataReader::FilteredValueRef(int I, std::string& Buffer) {
  return Reader->FilteredValueRef(SourceIndex(I), Buffer);
}
bool TPartColumnDataReader::GetCellValue(int I, TCellValue& Out) {
  return Reader->GetCellValue(SourceIndex(I), Out);
}
int TPartColumnDataReader::GetCellDecimals(int I) {
  return Reader->GetCellDecimals(SourceIndex(I));
}

TDataReader& TPartColumnDataReaderAdapter::GetReader(TDataReader& Reader, const std::vector<int>& Indexes,
                                                     const std::vector<std::string>& Names) {
  // The old reader is freed before the new one is made, so a reader returned earlier must not be
  // used after this call.
  Current.reset();
  Current = std::make_unique<TPartColumnDataReader>(Reader, Indexes, Names);
  return *Current;
}
