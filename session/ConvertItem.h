#pragma once
// One prepared transfer: the session fills it with its option objects for one item index, and
// the converter asks it to prepare the reader and writer of that item.
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertTypeOptions.h"
#include "session/DataReader.h"
#include "session/DataWriter.h"
#include "session/DestOptions.h"
#include "session/IBadFileCreator.h"
#include "session/PartRowDataReader.h"
#include "session/SourceOptions.h"

#include <memory>

class TConvertItem {
public:
  TConvertItem();
  TConvertItem(const TConvertItem&) = delete;
  TConvertItem& operator=(const TConvertItem&) = delete;

  TConvertTypeOptions* ConvertTypeOptions = nullptr; // references to the session's models
  TSourceOptions* SourceOptions = nullptr;
  TDestOptions* DestOptions = nullptr;
  TConvertRowsSelectOptions* RowsSelectOptions = nullptr;
  TConvertMiscOptions* MiscOptions = nullptr;
  bool IsMultiItem = false;
  TDataReader* DataReader = nullptr; // possibly the row window below
  TDataWriter* DataWriter = nullptr;
  std::unique_ptr<IBadFileCreator> BadFileCreator; // none when no creator is installed

  // Prepares the reader and writer of the item; errors pass to the caller.
  void Prepare();
  void ConfigDataReaderWithConvertRowsSelectOptions();
  // After the converter opened the reader.
  void DoAfterDataReaderOpen();
  // More source columns than destination fields is an error; fewer is allowed.
  void CheckColumnCount();
  void LogDescriptions();
  int GetErrorsToAllow() const { return MiscOptions ? MiscOptions->ErrorsToAllow : 0; }
  bool NeedConvertData() { return DestOptions->NeedConvertData(); }

private:
  std::unique_ptr<TPartRowDataReader> RowWindow;
  // Why a source of R columns cannot go to the W columns of the target, in the user's words,
  // with what to do; Mapped: the session's DestFields names the target's columns.
  std::string ColumnCountText(int R, int W, bool Mapped);
};
