#include "session/ConvertItem.h"

#include "core/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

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
  if (DestOptions && DestOptions->FieldNames.empty() && R > 0) DataWriter->UseFirstColumns(R);
  int W = static_cast<int>(DataWriter->GetFieldNames().size());
  if (W < R)
    throw Exception(
        "ReadColumnCount: " + std::to_string(R) + " > WriteColumnCount: " + std::to_string(W) +
        ", SourceOptions.SelectedColumnCount: " + std::to_string(SourceOptions->GetSelectedColumnCount()) +
        ", SourceOptions.OriginColumnCount: " + std::to_string(SourceOptions->GetOriginColumnCount()) + ". ");
}

void TConvertItem::LogDescriptions() {
  TLog::GetGlobalLogger()->Debug(SourceOptions->GetDescription());
  TLog::GetGlobalLogger()->Debug(DestOptions->GetDescription());
  TLog::GetGlobalLogger()->Debug(DataReader->GetDescription());
  TLog::GetGlobalLogger()->Debug(DataWriter->GetDescription());
}
