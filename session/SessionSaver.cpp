#include "session/SessionSaver.h"

#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"
#include "session/TaskSession.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool TSessionSaver::AskSaveChanges() {
  if (Session->IsEmpty() || !Session->IsModified()) return false;
  return AskYesNo("Save changed session now?\r\n" + Session->GetDisplayName());
}

bool TSessionSaver::SaveWithDialog(ISessionSaveDialog& Dialog) {
  std::string Description =
      "Save Session (" + platform::rtl::ReplaceAll(Session->GetDisplayName(), "\r\n", "  ") + ")";
  Dialog.Preset(Session->FileName, Session->FileFilter, Session->DefaultExt, Description);
  bool Saved = Dialog.Execute();
  if (Saved) Session->SaveToFile(Dialog.GetFileName());
  MakeBatch = Saved && Dialog.GetMakeBatch();
  return Saved;
}

namespace {
TSessionSaveDialogMaker& SaveDialogMaker() {
  static TSessionSaveDialogMaker Maker;
  return Maker;
}
} // namespace

void SetSessionSaveDialogMaker(TSessionSaveDialogMaker Maker) {
  SaveDialogMaker() = std::move(Maker);
}

std::unique_ptr<ISessionSaveDialog> NewSessionSaveDialog() {
  if (SaveDialogMaker()) return SaveDialogMaker()();
  return std::make_unique<TPromptSessionSaveDialog>();
}

std::string FileFilterForPrompter(const std::string& Filter) {
  // Descriptions and patterns alternate; the descriptions already name their patterns.
  std::string Out;
  size_t Start = 0;
  bool IsDescription = true;
  while (Start <= Filter.size()) {
    size_t Bar = Filter.find('|', Start);
    if (Bar == std::string::npos) Bar = Filter.size();
    if (IsDescription && Bar > Start) {
      if (!Out.empty()) Out += ";;";
      Out += Filter.substr(Start, Bar - Start);
    }
    IsDescription = !IsDescription;
    Start = Bar + 1;
  }
  return Out;
}

void TPromptSessionSaveDialog::Preset(const std::string& AFileName, const std::string& AFilter,
                                      const std::string& ADefaultExt, const std::string& ADescription) {
  FileName = AFileName;
  Filter = AFilter;
  DefaultExt = ADefaultExt;
  Description = ADescription;
}

bool TPromptSessionSaveDialog::Execute() {
  TFileDialogRequest Request;
  Request.Kind = TFileDialogKind::Save;
  Request.Caption = Description;
  Request.Filter = FileFilterForPrompter(Filter);
  Request.DefaultExt = DefaultExt;
  Request.InitialPath = FileName.empty() ? GetUserDocumentsDir() : FileName;
  for (;;) {
    std::string Name = FileName;
    if (!Prompter().ChoosePath(Request, Name)) return false;
    const std::string Error = ValidateSessionFileName(Name, DefaultExt);
    if (Error.empty()) {
      FileName = Name;
      return true;
    }
    ShowMessage(Error, TPromptKind::Warning);
    Request.InitialPath = Name;
  }
}

std::string ValidateSessionFileName(std::string& Name, const std::string& DefaultExt) {
  if (platform::rtl::Trim(Name).empty()) return "Please choose/enter Sessoin file.";
  std::string N = Name;
  if (platform::rtl::ExtractFilePath(N).empty()) N = GetAppDataDir() + platform::rtl::ReplaceAll(N, " ", "_");
  if (platform::rtl::ExtractFileExt(N).empty()) N += "." + DefaultExt;
  Name = N;
  if (!platform::rtl::FileExists(N)) {
    std::FILE* F = std::fopen(N.c_str(), "wb");
    if (!F)
      return "Can not create Session file \"" + N + "\": " + std::strerror(errno) +
             ", please select another file.";
    std::fclose(F);
  }
  return "";
}
