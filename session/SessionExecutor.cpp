#include "session/SessionExecutor.h"

#include "core/AppSettings.h"
#include "core/ExceptionStat.h"
#include "core/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"
#include "session/ConvertSession.h"
#include "session/DataWriter.h"

#include <cstdio>
#include <new>

namespace {

// Creates the file, or empties an existing one; the error text, empty on success.
std::string TryCreateFile(const std::string& Name) {
  std::FILE* F = std::fopen(Name.c_str(), "wb");
  if (!F) return "Cannot create file \"" + Name + "\"";
  std::fclose(F);
  return "";
}

} // namespace

void TConvertSessionExecutor::SetSession(TTaskSession* ASession) {
  TSessionExecutor::SetSession(ASession);
  ConvertSession = dynamic_cast<TConvertSession*>(ASession);
  Converter.ConvertItem = ConvertSession ? ConvertSession->ConvertItem.get() : nullptr;
}

void TConvertSessionExecutor::WriteMessage(const std::string& Msg) {
  if (Outputer) Outputer->WriteMessage(Msg);
  TLog::GetGlobalLogger()->Debug(Msg);
}

void TConvertSessionExecutor::Stop() {
  StopRequest().Request();
  AnnounceStop();
}

void TConvertSessionExecutor::AnnounceStop() {
  if (!StopRequest().Requested() || StopAnnounced.exchange(true)) return;
  if (Outputer) Outputer->WriteMessage("Stopped");
}

// A copy of the session being run, for the window run's "recent" entry.
void TConvertSessionExecutor::CopyTemplate() {
  std::string Name = GetAppDataDir() + "recent." + Session->DefaultExt;
  std::string Error = TryCreateFile(Name);
  if (!Error.empty()) {
    TLog::GetGlobalLogger()->Debug("Cannot create template session file \"" + Name + "\": " + Error);
    return;
  }
  Session->SaveModels(Name);
  TLog::GetGlobalLogger()->Debug(platform::rtl::ReadFileText(Name));
}

bool TConvertSessionExecutor::Execute() {
  bool Result = false;
  FailedItems.clear();
  SucceededItems.clear();
  ErrorRows = 0;
  ItemsRan = 0;
  EndedNormally = false;
  ProgramFault.clear();
  Converter.ProgramFault.clear();
  StopAnnounced = false;
  Converter.StopRequest = &StopRequest();
  try {
    if (!ConvertSession) throw Exception("TConvertSessionExecutor.Execute: no convert session");
    if (!CommandLineMode) CopyTemplate();
    ItemCount = ConvertSession->GetItemCount();
    if (BatchOutputer) {
      BatchOutputer->StartBatch(this);
      BatchOutputer->SetTotalItems(ItemCount);
    }
    ConvertOutputer = dynamic_cast<TConvertOutputer*>(Outputer);
    if (!ConvertOutputer)
      throw Exception("TConvertSessionExecutor.Execute: the outputer is not a convert outputer");
    if (!CommandLineMode) ConvertOutputer->LogFile = ConvertSession->MiscOptions->LogFile;
    ConvertOutputer->Refresh();
    ConvertOutputer->WriteMessage("Converting...");
    ConvertOutputer->SetConvertStatus(&Converter.Status);
    ConvertOutputer->AttachStatus();
    Convert();
    Result = true;
  } catch (const std::exception& E) {
    RethrowIfOutOfMemory(E);
    Result = false;
    if (Outputer) Outputer->WriteMessage(E.what());
    TLog::GetGlobalLogger()->Error(std::string("In TConvertSessionExecutor.Execute, ") + E.what());
    if (ProgramFault.empty() && IsProgramFault(E))
      ProgramFault = std::string("In TConvertSessionExecutor.Execute, ") + E.what();
  }
  // A run that failed before its items ended still answers its stop, and the next run starts
  // unstopped.
  AnnounceStop();
  StopRequest().Reset();
  EndedNormally = Result;
  // Rows and items that failed for their data, their table or the server are said in the run's
  // messages and its log, where the user reads them beside the counts; a statement that a Stop
  // ended fails as "interrupted", which is the user's doing. Neither is a fault of the program:
  // the error report opens only for one, and shows its reason.
  if (ProgramFault.empty()) ProgramFault = Converter.ProgramFault;
  if (!StopAnnounced && !ProgramFault.empty())
    TExceptionStat::ReportIfErrors("Convert Has Exception.\r\n" + ProgramFault);
  TExceptionStat::Clear();
  return Result;
}

void TConvertSessionExecutor::Convert() {
  std::string Kind = GetSetItemKind(ConvertSession->ConvertTypeOptions->SourceType);
  TotalConverted = 0;
  int Attempted = 0;
  Converter.Stopped = false; // a stop requested before the run starts holds through StopRequest
  WriteMessage("Start Convert");
  for (int Index = 0; Index < ItemCount; ++Index) {
    if (StopRequest().Requested()) {
      AnnounceStop();
      break;
    }
    ++Attempted;
    std::string ItemName;
    try {
      ConvertSession->ConfigOne(Index);
      ItemName = ConvertSession->SourceSetOptions->SourceOptions->GetSourceDesc();
    } catch (const std::exception& E) {
      RethrowIfOutOfMemory(E);
      if (Converter.EndedByStop(E)) {
        // The stop ended a statement that configuring the item waited on: a stop, not a
        // failure.
        TLog::GetGlobalLogger()->Debug("ConvertSession.ConfigOne stopped: " + std::string(E.what()));
        AnnounceStop();
        break;
      }
      // A set's source names its item (the file of a folder) before the item is opened, so
      // the item that could not be opened is named rather than numbered.
      try {
        ItemName = ConvertSession->SourceSetOptions->SourceOptions->GetSourceDesc();
      } catch (const std::exception& Caught) {
        RethrowIfOutOfMemory(Caught);
        ItemName.clear();
      }
      HandleConvertException(E, "ConvertSession.ConfigOne(" + std::to_string(Index) + ")");
      if (!ItemName.empty() && std::string(E.what()).find(ItemName) == std::string::npos)
        Outputer->WriteMessage("Failed item: " + ItemName);
      if (ItemName.empty()) ItemName = "Item on index: " + std::to_string(Index);
      FailedItems.push_back(ItemName);
      continue;
    }
    if (ConvertSession->NeedConvertData()) {
      try {
        Converter.Execute();
      } catch (const std::exception& E) {
        RethrowIfOutOfMemory(E);
        if (Converter.EndedByStop(E)) {
          // The converter takes the stop's end of a statement itself; should one come through,
          // it is still the user's stop, not a failure of the item.
          TLog::GetGlobalLogger()->Debug("GridDataConverter.Execute stopped: " + std::string(E.what()));
          AnnounceStop();
          if (Converter.Status.ConvertedCount > 0 || Converter.Status.ErrorCount > 0) ++ItemsRan;
          FailedItems.push_back(ItemName);
          OutputItemResult("Partly");
          continue;
        }
        // A stop can end the item by failing its statement (a statement that waited was
        // ended for it).
        AnnounceStop();
        // An item that failed after some of its rows did run.
        if (Converter.Status.ConvertedCount > 0 || Converter.Status.ErrorCount > 0) ++ItemsRan;
        std::string Reason = Converter.Step.empty() ? std::string(E.what()) : Converter.Step;
        char Buf[64];
        std::snprintf(Buf, sizeof Buf, ", DataIndex: %d. ", Converter.Count);
        TLog::GetGlobalLogger()->Debug("MaybeExceptReason: " + Reason + " " + Buf);
        HandleConvertException(E, "GridDataConverter.Execute");
        // The rows the item took before it failed are accounted for as at any item's end, and
        // are in the totals.
        if (Converter.RowsBegan) {
          try {
            Converter.EndConvertFailed();
          } catch (const std::exception& F) {
            RethrowIfOutOfMemory(F);
            HandleConvertException(F, "GridDataConverter.FinishOpenLoad");
            ErrorRows += 1;
          }
          TotalConverted += Converter.Status.ConvertedCount;
          ErrorRows += Converter.Status.ErrorCount;
        }
        FailedItems.push_back(ItemName);
        continue;
      }
    }
    AnnounceStop();
    ++ItemsRan;
    try {
      ConvertSession->AfterConvertOne(Index);
    } catch (const std::exception& E) {
      RethrowIfOutOfMemory(E);
      TLog::GetGlobalLogger()->Debug("ConvertSession.AfterConvertOne(" + std::to_string(Index) +
                                     "): " + E.what());
    }
    TotalConverted += Converter.Status.ConvertedCount;
    ErrorRows += Converter.Status.ErrorCount;
    std::string Result;
    if (Converter.GetStopped() || Converter.Status.ErrorCount > 0) {
      Result = "Partly";
      FailedItems.push_back(ItemName);
    } else {
      Result = "Success";
      SucceededItems.push_back(ItemName);
    }
    OutputItemResult(Result);
  }
  // The load of an N-to-1 run stays open over its items; its last item may have failed or the
  // run may have stopped before it, so the load is finished here, once.
  try {
    Converter.FinishOpenLoad();
  } catch (const std::exception& E) {
    RethrowIfOutOfMemory(E);
    if (Converter.EndedByStop(E)) {
      // The stop ended a statement still out: it stored nothing, as the stop asked.
      TLog::GetGlobalLogger()->Debug(std::string("GridDataConverter.FinishOpenLoad: ") + E.what());
    } else {
      HandleConvertException(E, "GridDataConverter.FinishOpenLoad");
      ErrorRows += 1;
    }
  }
  AnnounceStop();
  WriteMessage("Total Convert Records: " + std::to_string(TotalConverted));
  WriteMessage("End Convert");
  if (ItemCount > 1) {
    int F = static_cast<int>(FailedItems.size());
    WriteMessage("Total " + std::to_string(ItemCount) + " " + Kind);
    WriteMessage("Converted " + std::to_string(Attempted) + " " + Kind);
    WriteMessage("Succeeded " + std::to_string(Attempted - F) + " " + Kind);
    WriteMessage("Failed (partly) " + std::to_string(F) + " " + Kind);
    if (F > 0) {
      WriteMessage("Failed (partly) " + Kind + ":");
      for (const auto& Name : FailedItems)
        WriteMessage(Name);
    }
  }
  if (BatchOutputer) BatchOutputer->ShowTotalRecords(TotalConverted);
  ConvertSession->SourceSetOptions->AfterConvertItems(SucceededItems);
}

void TConvertSessionExecutor::HandleConvertException(const std::exception& E, const std::string& Where) {
  Outputer->WriteMessage("Convert Failed");
  Outputer->WriteMessage("ConvertSessionExecutor.Convert " + Where + " Exception");
  Outputer->WriteMessage(E.what());
  if (platform::rtl::Trim(E.what()) == "I/O error 32")
    Outputer->WriteMessage("Please close data file if it is opened in other application.");
  OutputItemResult("Failed");
  TLog::GetGlobalLogger()->Error("In " + Where + ", " + E.what());
  if (ProgramFault.empty() && IsProgramFault(E)) ProgramFault = "In " + Where + ", " + E.what();
}

void TConvertSessionExecutor::OutputItemResult(const std::string& Result) {
  if (!BatchOutputer) return;
  BatchOutputer->BeginItem(ConvertSession->SourceSetOptions->SourceOptions->GetSourceName());
  BatchOutputer->SetItemStatus(Result);
  if (Result != "Failed") {
    BatchOutputer->SetItemRecordCount(Converter.Status.ConvertedCount);
    BatchOutputer->SetTargetItem(ConvertSession->DestSetOptions->DestOptions->GetTargetName());
  }
}
