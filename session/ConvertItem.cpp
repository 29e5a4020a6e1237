#include "session/ConvertItem.h"

#include "core/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "spreadsheet/CellReference.h"

TConvertItem::TConvertItem() : BadFileCreator(NewBadFileCreator()) {}

void TConvertItem::Prepare() {
  TLog::GetGlobalLogger()->Debug("SourceOptions.PrepareConvert");
  TLog::GetLogger("cmdline")->Debug("SourceOptions.PrepareConvert");
  SourceOptions->PrepareConvert();
  TLog::GetGlobalLogger()->Debug("SourceOptions.DataReader");
  RowWindow.reset();
  DataReader = &SourceOptions->GetDataReader();
  if (!DestOptions->IsNTo1 || DestOptions->IsFirstItem) {
    TLog::GetGlobalLogger()->Debug("DestOptions.PrepareConvert");
    DestOptions->PrepareConvert();
    TLog::GetGlobalLogger()->Debug("DestOptions.DataWriter");
    DataWriter = DestOptions->DataWriter;
  } else if (DestOptions->NeedRefreshAfterNTo1First()) {
    TLog::GetGlobalLogger()->Debug("SourceOptions.SelectAllColumns");
    SourceOptions->SelectAllColumns();
    TLog::GetGlobalLogger()->Debug("DestOptions.RefreshAfterNTo1First");
    DestOptions->RefreshAfterNTo1First(SourceOptions->ColumnNames);
    TLog::GetGlobalLogger()->Debug("DestOptions.DataWriter");
    DataWriter = DestOptions->DataWriter;
  }
  if (!DataWriter) throw Exception("The destination has no data writer: " + DestOptions->GetTargetDesc());
  TLog::GetGlobalLogger()->Debug("ConfigDataReaderWithConvertRowsSelectOptions");
  ConfigDataReaderWithConvertRowsSelectOptions();
  if (DataWriter->NeedInitBySourceTableStruct()) {
    TLog::GetGlobalLogger()->Debug("FDataWriter.InitBySourceTableStruct");
    DataWriter->InitBySourceTableStruct(*SourceOptions->TableStruct);
  }
  if ((IsMultiItem || ConvertTypeOptions->DestType == "Table") && DataWriter->NeedReadSourceSample()) {
    TLog::GetGlobalLogger()->Debug("FDataWriter.ReadSourceSample");
    DataWriter->ReadSourceSample(SourceOptions->SampleRows);
  }
  LogDescriptions();
}

void TConvertItem::ConfigDataReaderWithConvertRowsSelectOptions() {
  if (platform::rtl::LowerCase(RowsSelectOptions->LoadRowsType) != "part") return;
  int R = DataReader->GetRowCount();
  int Skip = RowsSelectOptions->SkipRows;
  // An estimated count is no reason to refuse: the window raises the same error once the source
  // shows that it ends before the skip.
  if (R > 0 && Skip >= R && !DataReader->IsRowCountUnknown())
    throw Exception("Error: Skip rows (" + std::to_string(Skip) + ") >= Total rows (" + std::to_string(R) +
                    ")");
  RowWindow = std::make_unique<TPartRowDataReader>(*DataReader, Skip + 1, RowsSelectOptions->LoadRows);
  DataReader = RowWindow.get();
}

void TConvertItem::DoAfterDataReaderOpen() {
  if (BadFileCreator) BadFileCreator->SetDataReader(*DataReader);
  CheckColumnCount();
}

void TConvertItem::CheckColumnCount() {
  int R = DataReader->GetFieldCount();
  // Without a mapping of its own the session fills the target's first columns; the columns
  // past the source's last are left to the target's defaults. A source without any column (an
  // empty sheet) brings no rows: the load stays as the table is, so that it still runs (a
  // Replace empties the table as for any source of no rows).
  const bool Mapped = !DestOptions || !DestOptions->FieldNames.empty();
  if (!Mapped && R > 0) {
    std::vector<std::string> Names;
    for (int I = 0; I < R; ++I)
      Names.push_back(DataReader->GetFieldName(I));
    DataWriter->UseFirstColumns(Names);
  }
  int W = static_cast<int>(DataWriter->GetFieldNames().size());
  if (W < R) throw Exception(ColumnCountText(R, W, Mapped));
}

std::string TConvertItem::ColumnCountText(int R, int W, bool Mapped) {
  // Said as the user sees the source: the sheet (of a text file, its one sheet) and the columns
  // it spans, which reach as far as its rightmost value.
  std::string Source;
  const std::string Sheet = DataReader->GetSheetName();
  const std::string File = SourceOptions->GetSourceProperty("datafile");
  if (!Sheet.empty())
    Source = "The sheet \"" + Sheet + "\"" + (File.empty() ? std::string() : " of " + File);
  else
    Source = "The source " + (File.empty() ? DataReader->GetSourceDesc() : File);
  auto Col = [](int I) { return GetColString(static_cast<uint32_t>(I)); };
  const std::string Name = DestOptions ? DestOptions->GetTargetName() : std::string();
  const std::string Target = Name.empty() ? "the target" : "the table " + Name;
  std::string Text = Source + " has " + std::to_string(R) + " columns (" + Col(0) + " to " + Col(R - 1) +
                     ", as far as its values reach), ";
  if (Mapped)
    Text += "and DestFields names " + std::to_string(W) + (W == 1 ? " column" : " columns") + " of " +
            Target + ": name one for each of the " + std::to_string(R) +
            " columns in DestFields, in the sheet's order,";
  else
    Text += "and " + Target + " has " + std::to_string(W) + ": import into a table with " +
            std::to_string(R) + " columns,";
  // The columns the session imports can be picked by their numbers.
  std::string Pick;
  for (int I = 0; I < W; ++I)
    Pick += (I ? "|" : "") + std::to_string(I + 1);
  if (W > 0)
    Text += " or pick the sheet's columns to import with the session key Columns (Columns=" + Pick +
            " takes " +
            (W == 1   ? Col(0)
             : W == 2 ? Col(0) + " and " + Col(1)
                      : Col(0) + " to " + Col(W - 1)) +
            ")";
  // A sheet wider than its first row: a value far right of the data, or data that begins below
  // the first row or right of column A, makes it so.
  int Named = 0;
  for (int I = 0; I < R; ++I)
    if (!platform::rtl::Trim(DataReader->GetFieldName(I)).empty()) ++Named;
  if (Named < R && !Sheet.empty())
    Text += "; its first row names " + std::to_string(Named) +
            " of them: a value far right of the data, or "
            "data that begins below the first row, makes a sheet as wide as that";
  return Text + ". (ReadColumnCount: " + std::to_string(R) + " > WriteColumnCount: " + std::to_string(W) +
         ", SourceOptions.SelectedColumnCount: " + std::to_string(SourceOptions->GetSelectedColumnCount()) +
         ", SourceOptions.OriginColumnCount: " + std::to_string(SourceOptions->GetOriginColumnCount()) + ".)";
}

void TConvertItem::LogDescriptions() {
  TLog::GetGlobalLogger()->Debug(SourceOptions->GetDescription());
  TLog::GetGlobalLogger()->Debug(DestOptions->GetDescription());
  TLog::GetGlobalLogger()->Debug(DataReader->GetDescription());
  TLog::GetGlobalLogger()->Debug(DataWriter->GetDescription());
}
