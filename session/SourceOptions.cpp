/*
 * Implements source options. AfterLoad opens the data reader to collect column names and up to ten
 * sample rows. The user's selection lives in two parallel lists: column indexes as decimal text,
 * and column names. Saving writes the indexes 1-based and loading turns them back to 0-based. When
 * the reader for a run is built, the names are resolved again against the current columns.
 * PrepareConvert sets the order before a run: sample again, drop an out-of-range selection, fall
 * back to all columns, pass the names to the table structure, then configure the reader.
 */
#include "session/SourceOptions.h"

#include "core/Log.h"
#include "core/StrHelpers.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "session/ClassName.h"
#include "session/SessionIni.h"

#include <algorithm>

using platform::rtl::SameText;
using platform::rtl::Trim;

namespace {

// Throws EConvertError for any entry that is not an integer, so one bad entry stops a save, a load
// or a reader build.
int ColumnIndexOf(const std::string& Text) {
  int Value = 0;
  if (!platform::rtl::TryStrToInt(Text, Value))
    throw EConvertError("'" + Text + "' is not a valid integer value");
  return Value;
}

std::string ListText(const std::vector<std::string>& List) {
  std::string Text;
  for (const auto& S : List)
    Text += S + "\r\n";
  return Text;
}

} // namespace

void TSourceOptions::EnsureObjects() {
  // Created lazily rather than in the constructor, because virtual calls made from a base
  // constructor would not reach the subclass's factory methods.
  if (!TableStruct) TableStruct = CreateTableStruct();
  if (!DataReader) DataReader = CreateDataReader();
}

TDataReader& TSourceOptions::Reader() {
  EnsureObjects();
  if (!DataReader) throw Exception(ClassNameOf(*this) + " has no data reader");
  return *DataReader;
}

std::unique_ptr<TTableStruct> TSourceOptions::CreateTableStruct() {
  return std::make_unique<TTableStruct>();
}

void TSourceOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  // Each list is written whole, so that lists of unequal length (which the names resolve when
  // the source is read) come back as they were instead of being cut or padded.
  std::vector<std::string> Columns;
  for (const auto& Entry : SelectedColumns)
    Columns.push_back(std::to_string(ColumnIndexOf(Entry) + 1));
  TSessionIni Ini(FileName);
  Ini.WriteString(Section, "Columns", JoinText(Columns, "|"));
  Ini.WriteString(Section, "SelectedColumnNames", JoinText(SelectedColumnNames, "|"));
  Ini.WriteBool(Section, "MapColumns", MapColumns);
  Ini.UpdateFile();
}

void TSourceOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  MapColumns = Ini.ReadBool(Section, "MapColumns", false);
  std::string Columns = Ini.ReadString(Section, "Columns");
  // A missing or empty Columns key keeps the current selection instead of clearing it.
  if (!Columns.empty()) {
    std::vector<std::string> Indexes;
    for (const auto& Piece : SplitText(Columns, "|"))
      Indexes.push_back(std::to_string(ColumnIndexOf(Piece) - 1));
    SelectedColumns = std::move(Indexes);
  }
  std::string Names = Ini.ReadString(Section, "SelectedColumnNames");
  if (!Names.empty()) SelectedColumnNames = SplitText(Names, "|");
}

bool TSourceOptions::IsEqual(const TDataConvertModel& Other) const {
  // Other must be a TSourceOptions; the reference cast throws std::bad_cast for any other type.
  const auto& O = dynamic_cast<const TSourceOptions&>(Other);
  return SelectedColumns == O.SelectedColumns && SelectedColumnNames == O.SelectedColumnNames &&
         MapColumns == O.MapColumns;
}

std::string TSourceOptions::GetDescription() {
  return TDataConvertModel::GetDescription() + "\r\nSource:" + GetSourceDesc();
}

void TSourceOptions::AfterLoad() {
  EnsureObjects();
  // Cleared first, so that a failed open leaves no columns or samples of an earlier source behind.
  ColumnNames.clear();
  SampleRows.clear();
  SampleDecimals.clear();
  TableStruct->Clear();
  TDataReader& Source = Reader();
  // Configures the reader before it is opened; by default this is the subclass's InitDataReader.
  PrepareDataReader();
  Source.OpenFirst(10);
  try {
    int R = Source.GetRowCount();
    int N = Source.GetFieldCount();
    for (int I = 0; I < N; ++I)
      ColumnNames.push_back(Source.GetFieldName(I));
    // Stops after ten rows, at the reported row count, or when the reader runs out, whichever
    // comes first.
    for (int Row = 0; Row < std::min(R, 10) && Source.HasNext(); ++Row) {
      Source.Next();
      TSampleRow Values;
      Values.reserve(N);
      std::vector<int> Decimals(static_cast<size_t>(N), -1);
      for (int I = 0; I < N; ++I) {
        Values.push_back(Source.GetValue(I));
        Decimals[static_cast<size_t>(I)] = Source.GetCellDecimals(I);
      }
      SampleRows.push_back(std::move(Values));
      SampleDecimals.push_back(std::move(Decimals));
    }
  } catch (...) {
    Source.Close();
    throw;
  }
  Source.Close();
}

void TSourceOptions::PrepareConvert() {
  BeforePrepareConvert();
  AfterLoad();
  // Checking before the fallback means that an index past the new source's last column clears the
  // selection, which the next line then fills with every column.
  CheckSelectedColumns();
  if (SelectedColumns.empty()) SelectAllColumns();
  UpdateTableStructFields();
  InitDataReader();
}

void TSourceOptions::UpdateTableStructFields() {
  EnsureObjects();
  TableStruct->SetFieldNames(SelectedColumnNames);
}

std::vector<std::string> TSourceOptions::GetSelectedColumnNames() {
  std::vector<std::string> Names;
  for (const auto& Entry : SelectedColumns) {
    int Index = ColumnIndexOf(Entry);
    // Rejects negative indexes (such as -1 from a name that was not found) and indexes past the
    // last column.
    if (Index < 0 || Index >= GetOriginColumnCount())
      throw Exception("Selected column " + std::to_string(Index + 1) + " is not a column of the source (" +
                      GetSourceDesc() + ")");
    Names.push_back(ColumnNames[Index]);
  }
  return Names;
}

void TSourceOptions::CheckSelectedColumns() {
  for (const auto& Entry : SelectedColumns)
    if (ColumnIndexOf(Entry) > GetOriginColumnCount() - 1) {
      SelectedColumns.clear();
      return;
    }
}

int TSourceOptions::IndexOfColumn(const std::string& Name) {
  for (size_t I = 0; I < ColumnNames.size(); ++I)
    if (SameText(ColumnNames[I], Name)) return static_cast<int>(I);
  return -1;
}

TDataReader& TSourceOptions::GetDataReader() {
  EnsureObjects();
  bool AllInOrder;
  // With a header and selected names, the two name lists are compared in order as text. Otherwise
  // only the number of selected columns is compared with the number of source columns.
  if (HasHeader() && !SelectedColumnNames.empty())
    AllInOrder = Trim(ListText(ColumnNames)) == Trim(ListText(SelectedColumnNames));
  else
    AllInOrder = SelectedColumns.size() == ColumnNames.size();
  if (AllInOrder) return Reader();
  // A name absent from the current source becomes -1, and the loop below reports it by that name.
  if (!SelectedColumnNames.empty()) ResolveSelectedColumnsByName();
  std::vector<int> Indexes;
  for (size_t I = 0; I < SelectedColumns.size(); ++I) {
    int Index = ColumnIndexOf(SelectedColumns[I]);
    if (Index < 0 || Index >= GetOriginColumnCount()) {
      std::string Name =
          I < SelectedColumnNames.size() ? "\"" + SelectedColumnNames[I] + "\"" : std::to_string(Index + 1);
      throw Exception("Selected column " + Name + " is not a column of the source (" + GetSourceDesc() + ")");
    }
    Indexes.push_back(Index);
  }
  // The adapter wraps the base reader so that only the given indexes are read, in selection order,
  // under the selected names.
  return ColumnAdapter.GetReader(Reader(), Indexes, SelectedColumnNames);
}

void TSourceOptions::ResolveSelectedColumnsByName() {
  SelectedColumns.clear();
  for (const auto& Name : SelectedColumnNames)
    SelectedColumns.push_back(std::to_string(IndexOfColumn(Name)));
}

void TSourceOptions::SelectAllColumns() {
  SelectedColumns.clear();
  for (size_t I = 0; I < ColumnNames.size(); ++I)
    SelectedColumns.push_back(std::to_string(I));
  SelectedColumnNames = ColumnNames;
}

void TSourceOptions::ClearSelectedColumns() {
  SelectedColumns.clear();
  SelectedColumnNames.clear();
}

void TSourceOptions::AddSelectedColumn(int Index, const std::string& Name) {
  SelectedColumns.push_back(std::to_string(Index));
  SelectedColumnNames.push_back(Name);
}

bool TSourceOptions::IsColumnSelected(int Index) const {
  return IndexOfSelectedColumn(Index) >= 0;
}

int TSourceOptions::IndexOfSelectedColumn(int Index) const {
  auto It = std::find(SelectedColumns.begin(), SelectedColumns.end(), std::to_string(Index));
  return It == SelectedColumns.end() ? -1 : static_cast<int>(It - SelectedColumns.begin());
}

platform::rtl::StringList TSourceOptions::GetFieldTypeList() {
  EnsureObjects();
  return TableStruct->GetFieldTypeList();
}

void TSourceOptions::CarrySelectionToNewItem(const std::vector<std::string>& Previous) {
  if (SetType == "SetTypeNToN") return;
  if (ListText(ColumnNames) == ListText(Previous)) return;
  // If the previous item's whole column list was selected in order, that choice is carried over;
  // otherwise the partial selection is kept by name.
  bool WholePrevious = ListText(SelectedColumnNames) == ListText(Previous);
  if (!WholePrevious) {
    ResolveSelectedColumnsByName();
    return;
  }
  if (ListText(SelectedColumnNames) != ListText(ColumnNames)) {
    TLog::GetGlobalLogger()->Debug("SelectedColumnNames Count: " +
                                   std::to_string(SelectedColumnNames.size()));
    TLog::GetGlobalLogger()->Debug("ColumnNames Count: " + std::to_string(ColumnNames.size()));
    TLog::GetGlobalLogger()->Debug("SelectedColumnNames: " + ListText(SelectedColumnNames));
    TLog::GetGlobalLogger()->Debug("ColumnNames: " + ListText(ColumnNames));
    // A new item with more columns gets all of them. Otherwise the names are resolved: with A,B
    // selected whole, a new item A,B,C gets all three, and a new item B gets -1,0.
    if (ColumnNames.size() > SelectedColumnNames.size())
      SelectAllColumns();
    else
      ResolveSelectedColumnsByName();
  }
}
