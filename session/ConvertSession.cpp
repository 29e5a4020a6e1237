/*
 * Builds a conversion session from its kind options. The factory makes the source-set, dest-set
 * and item-map options, which are kept with the row-selection and misc options in Models in a
 * fixed order that saving, loading and comparing all walk. ConfigOne points the one shared convert
 * item at the options of one item index, then checks the log file against the files that item
 * touches. ReadSessionDataFiles reads a session file's data file names without building a session.
 */
#include "session/ConvertSession.h"

#include "core/AppSettings.h"
#include "core/Log.h"
#include "core/StrHelpers.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StrUtils.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/SessionIni.h"
#include "session/SessionManager.h"

#include <filesystem>
#include <new>

namespace fs = std::filesystem;

std::vector<TSessionDataFile> ReadSessionDataFiles(const std::string& FileName) {
  std::vector<TSessionDataFile> Files;
  const std::string Section = DetectSessionSection(FileName);
  // With no section found, no files are reported.
  if (Section.empty()) return Files;
  platform::rtl::IniFile Ini(FileName);
  std::string Source = Ini.ReadString(Section, "SourceFile");
  // DataFile is read only when SourceFile is absent or empty.
  if (Source.empty()) Source = Ini.ReadString(Section, "DataFile");
  if (!Source.empty()) Files.push_back({"source", Source});
  const std::string Dest = Ini.ReadString(Section, "DestFile");
  if (!Dest.empty()) Files.push_back({"destination", Dest});
  return Files;
}

TConvertSession::TConvertSession(TConvertSessionObjectFactory& AFactory,
                                 std::unique_ptr<TConvertTypeOptions> Options)
    : Factory(&AFactory) {
  ConvertTypeOptions = Options.get();
  auto SourceSet = Factory->NewSourceSetOptions(*ConvertTypeOptions);
  auto DestSet = Factory->NewDestSetOptions(*ConvertTypeOptions);
  auto ItemMap = Factory->NewItemMapOptions(*ConvertTypeOptions);
  // The links are made before the sets move into Models; moving a unique_ptr keeps the object's
  // address, so these links and the typed pointers below stay valid.
  ItemMap->SetSourceSetOptions(SourceSet.get());
  ItemMap->SetDestSetOptions(DestSet.get());
  auto RowsSelect = std::make_unique<TConvertRowsSelectOptions>();
  auto Misc = std::make_unique<TConvertMiscOptions>();
  SourceSetOptions = SourceSet.get();
  DestSetOptions = DestSet.get();
  ItemMapOptions = ItemMap.get();
  RowsSelectOptions = RowsSelect.get();
  MiscOptions = Misc.get();
  // The push order fixes the indexes the header lists (Models[0] to Models[5]) and the order in
  // which the models are saved, loaded and compared.
  Models.push_back(std::move(Options));
  Models.push_back(std::move(SourceSet));
  Models.push_back(std::move(DestSet));
  Models.push_back(std::move(ItemMap));
  Models.push_back(std::move(RowsSelect));
  Models.push_back(std::move(Misc));
  // ConvertItem is declared after Models, so it is destroyed first and its pointers into the
  // models never outlive them.
  ConvertItem = std::make_unique<TConvertItem>();
  if (CurrentSessionManager) RecentList = CurrentSessionManager->GetSavedTasks();
}

void TConvertSession::SaveModels(const std::string& AFileName) {
  // All six models write into the one section named by Operation, "Convert" when none is set.
  if (Operation.empty()) Operation = "Convert";
  for (auto& Model : Models)
    Model->SaveToFile(AFileName, Operation);
}

void TConvertSession::LoadFromFile(const std::string& AFileName) {
  TTaskSession::LoadFromFile(AFileName);
  // Only when Operation is still empty is the section taken from the file itself.
  if (Operation.empty()) Operation = DetectSessionSection(AFileName);
  for (auto& Model : Models) {
    Model->LoadFromFile(AFileName, Operation);
    // Each model's AfterLoad runs right after its own load, before the next model loads.
    Model->AfterLoad();
  }
  // A file without its kind takes the kind of its extension, and a file without its two sides
  // (a session written by hand) takes them from its kind, as the models of this session were
  // made for them.
  TConvertTypeOptions& Kind = *ConvertTypeOptions;
  if (Kind.ConvertType.empty())
    Kind.ConvertType = Factory->GetConvertTypeByExt(platform::rtl::ExtractFileExt(AFileName));
  // The kind is split at "To", so ExcelToTable gives the source Excel and the destination Table.
  if (Kind.SourceType.empty()) Kind.SourceType = StrBefore(Kind.ConvertType, "To");
  if (Kind.DestType.empty()) Kind.DestType = StrAfter(Kind.ConvertType, "To");
}

bool TConvertSession::IsEqual(const TTaskSession& Other) {
  const auto& O = dynamic_cast<const TConvertSession&>(Other);
  // Models are compared pairwise by position. The shown models cast the other with dynamic_cast,
  // which throws std::bad_cast when the model at that position is of another kind.
  if (Models.size() != O.Models.size()) return false;
  for (size_t I = 0; I < Models.size(); ++I)
    if (!Models[I]->IsEqual(*O.Models[I])) return false;
  return true;
}

bool TConvertSession::IsEmpty() {
  // Empty only with no file name and either no destination items text or no items at all.
  return FileName.empty() && (DestSetOptions->GetItemsText().empty() || ItemMapOptions->GetItemCount() == 0);
}

std::unique_ptr<TTaskSession> TConvertSession::Clone() {
  // Only the kind options are copied; the factory builds the other models anew for the clone.
  return Factory->NewSessionByType(ConvertTypeOptions->Copy());
}

std::string TConvertSession::GetDescription() {
  return "From : " + SourceSetOptions->GetItemsText() + "\r\nTo : " + DestSetOptions->GetItemsText();
}

void TConvertSession::LogModels() {
  for (auto& Model : Models)
    TLog::GetGlobalLogger()->Debug(Model->GetDescription());
}

void TConvertSession::ConfigOne(int Index) {
  // Item Index is configured first; the set options' source and dest options are then handed to
  // the convert item.
  ItemMapOptions->ConfigItem(Index);
  LogModels();
  // True for two or more items; Prepare then asks the writer for a source sample.
  ConvertItem->IsMultiItem = GetItemCount() > 1;
  ConvertItem->ConvertTypeOptions = ConvertTypeOptions;
  ConvertItem->SourceOptions = SourceSetOptions->SourceOptions.get();
  ConvertItem->DestOptions = DestSetOptions->DestOptions.get();
  ConvertItem->RowsSelectOptions = RowsSelectOptions;
  ConvertItem->MiscOptions = MiscOptions;
  // Runs last, since it reads the source and dest options of this item.
  CheckLogFile();
}

namespace {

// The same file whatever way the path is written (relative, with "..", through links).
std::string CanonicalPath(const std::string& Path) {
  if (Path.empty()) return "";
  std::error_code Ec;
  // weakly_canonical resolves links and ".." for the part of the path that exists, so a log file
  // not yet created still compares. When the error code is set, ExpandFileName is used instead.
  fs::path P = fs::weakly_canonical(fs::absolute(Path, Ec), Ec);
  return Ec ? platform::rtl::ExpandFileName(Path) : P.string();
}

} // namespace

// The run's log file must not overwrite a file the run reads or writes.
void TConvertSession::CheckLogFile() {
  const std::string& LogFile = MiscOptions->LogFile;
  if (LogFile.empty()) return;
  std::vector<std::string> Taken;
  TSourceOptions& Source = *SourceSetOptions->SourceOptions;
  // A source's description counts as a path only for a file source.
  if (Source.IsFileSource()) Taken.push_back(Source.GetSourceDesc());
  Taken.push_back(FileName);
  if (Source.DataReader) {
    try {
      std::string Bad = Source.DataReader->GetBadFileName();
      Taken.push_back(Bad);
      // Both the bad-row file and a file of the same name in the app data directory are protected.
      if (!Bad.empty()) Taken.push_back(GetAppDataDir() + platform::rtl::ExtractFileName(Bad));
    } catch (const std::exception& Caught) {
      // Errors that RethrowIfOutOfMemory lets pass are dropped here.
      RethrowIfOutOfMemory(Caught);
      // A reader that cannot name its bad-row file yet has none to protect.
    }
  }
  Taken.push_back(DestSetOptions->DestOptions->GetOutputFileName());
  // Both sides are made canonical the same way, so "./a.log" and the absolute path to the same
  // file match. The first match throws.
  std::string Log = CanonicalPath(LogFile);
  for (const auto& Path : Taken)
    if (!Path.empty() && CanonicalPath(Path) == Log)
      throw Exception("Log File can not set to Source Data File.");
}
