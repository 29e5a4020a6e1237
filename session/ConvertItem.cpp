#include "session/ConvertItem.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "session/CoreServices.h"

TConvertItem::TConvertItem() : BadFileCreator(NewBadFileCreator()) {}

void TConvertItem::Prepare() {
  LogGlobalDebug("SourceOptions.PrepareConvert");
  LogCmdlineDebug("SourceOptions.PrepareConvert");
  SourceOptions->PrepareConvert();
  LogGlobalDebug("SourceOptions.DataReader");
  RowWindow.reset();
  DataReader = &SourceOptions->GetDataReader();
  if (!DestOptions->IsNTo1 || DestOptions->IsFirstItem) {
    LogGlobalDebug("DestOptions.PrepareConvert");
    DestOptions->PrepareConvert();
    LogGlobalDebug("DestOptions.DataWriter");
    DataWriter = DestOptions->DataWriter;
  } else if (DestOptions->NeedRefreshAfterNTo1First()) {
    LogGlobalDebug("SourceOptions.SelectAllColumns");
    SourceOptions->SelectAllColumns();
    LogGlobalDebug("DestOptions.RefreshAfterNTo1First");
    DestOptions->RefreshAfterNTo1First(SourceOptions->ColumnNames);
    LogGlobalDebug("DestOptions.DataWriter");
    DataWriter = DestOptions->DataWriter;
  }
  if (!DataWriter) throw Exception("The destination has no data writer: " + DestOptions->GetTargetDesc());
  LogGlobalDebug("ConfigDataReaderWithConvertRowsSelectOptions");
  ConfigDataReaderWithConvertRowsSelectOptions();
  if (DataWriter->NeedInitBySourceTableStruct()) {
    LogGlobalDebug("FDataWriter.InitBySourceTableStruct");
    DataWriter->InitBySourceTableStruct(*SourceOptions->TableStruct);
  }
  if ((IsMultiItem || ConvertTypeOptions->DestType == "Table") && DataWriter->NeedReadSourceSample()) {
    LogGlobalDebug("FDataWriter.ReadSourceSample");
    DataWriter->ReadSourceSample(SourceOptions->SampleRows);
  }
  LogDescriptions();
}

void TConvertItem::ConfigDataReaderWithConvertRowsSelectOptions() {
  if (platform::rtl::LowerCase(RowsSelectOptions->LoadRowsType) != "part") return;
  int R = DataReader->GetRowCount();
  int Skip = RowsSelectOptions->SkipRows;
  if (R > 0 && Skip >= R)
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
  int W = static_cast<int>(DataWriter->GetFieldNames().size());
  if (W < R)
    throw Exception(
        "ReadColumnCount: " + std::to_string(R) + " > WriteColumnCount: " + std::to_string(W) +
        ", SourceOptions.SelectedColumnCount: " + std::to_string(SourceOptions->GetSelectedColumnCount()) +
        ", SourceOptions.OriginColumnCount: " + std::to_string(SourceOptions->GetOriginColumnCount()) + ". ");
}

void TConvertItem::LogDescriptions() {
  LogGlobalDebug(SourceOptions->GetDescription());
  LogGlobalDebug(DestOptions->GetDescription());
  LogGlobalDebug(DataReader->GetDescription());
  LogGlobalDebug(DataWriter->GetDescription());
}
