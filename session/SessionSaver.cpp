/*
 * Carries out the saving of a session. TSessionSaver asks about unsaved changes and drives any
 * ISessionSaveDialog; it saves to the chosen name and records that name's folder as the last
 * session folder. The dialog comes from the installed maker or falls back to
 * TPromptSessionSaveDialog. That dialog converts the session's filter with FileFilterForPrompter
 * and repeats the prompter's file dialog until ValidateSessionFileName accepts a name or the user
 * cancels.
 */
#include "session/SessionSaver.h"

#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"
#include "session/TaskSession.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

bool TSessionSaver::AskSaveChanges() {
  if (Session->IsEmpty() || !Session->IsModified()) return false;
  return AskYesNo("Save changed session now?\r\n" + Session->GetDisplayName());
}

bool TSessionSaver::SaveWithDialog(ISessionSaveDialog& Dialog) {
  std::string Description =
      "Save Session (" + platform::rtl::ReplaceAll(Session->GetDisplayName(), "\r\n", "  ") + ")";
  Dialog.Preset(Session->FileName, Session->FileFilter, Session->DefaultExt, Description);
  bool Saved = Dialog.Execute();
  if (Saved) {
    Session->SaveToFile(Dialog.GetFileName());
    SetLastSessionFolder(platform::rtl::ExtractFilePath(Dialog.GetFileName()));
  }
  // Only a confirmed save can ask for a batch file.
  MakeBatch = Saved && Dialog.GetMakeBatch();
  return Saved;
}

namespace {
TSessionSaveDialogMaker& SaveDialogMaker() {
  // A function-local static exists before its first use, whatever the order of static
  // initialization.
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
  // Descriptions and patterns alternate. The file dialog takes "Description (*.a *.b)" and
  // splits the patterns inside the parentheses on blanks only, so the description's own
  // parenthesized list (often "*.a,*.b") is replaced by the pattern part, blank-separated.
  std::vector<std::string> Parts;
  for (size_t Start = 0;;) {
    size_t Bar = Filter.find('|', Start);
    // A filter without '|' yields one part; "a||b" yields an empty middle part.
    Parts.push_back(Filter.substr(Start, Bar == std::string::npos ? std::string::npos : Bar - Start));
    if (Bar == std::string::npos) break;
    Start = Bar + 1;
  }
  std::string Out;
  // Parts pair up as description and patterns. "Text (*.txt,*.csv)|*.txt;*.csv|All (*.*)|*.*"
  // gives "Text (*.txt *.csv);;All (*)". A trailing description with no pattern part is kept as it
  // is.
  for (size_t I = 0; I < Parts.size(); I += 2) {
    std::string Description = platform::rtl::Trim(Parts[I]);
    // A blank description drops its whole pair, pattern part included.
    if (Description.empty()) continue;
    std::string Patterns;
    if (I + 1 < Parts.size()) {
      // The loop runs up to and including size, so the pattern after the last separator is taken.
      // Separators in a row give empty patterns, which are skipped.
      for (size_t Start = 0; Start <= Parts[I + 1].size();) {
        size_t Semi = Parts[I + 1].find_first_of(";, ", Start);
        if (Semi == std::string::npos) Semi = Parts[I + 1].size();
        std::string Pattern = Parts[I + 1].substr(Start, Semi - Start);
        // "*.*" means every file where these filters come from; for the dialog it is "*".
        if (Pattern == "*.*") Pattern = "*";
        if (!Pattern.empty()) Patterns += (Patterns.empty() ? "" : " ") + Pattern;
        Start = Semi + 1;
      }
    }
    if (!Patterns.empty()) {
      // Only a trailing parenthesized list is cut off; a description without one keeps its text
      // and gains the list.
      if (Description.back() == ')') {
        size_t Open = Description.rfind('(');
        if (Open != std::string::npos) Description = platform::rtl::Trim(Description.substr(0, Open));
      }
      Description += " (" + Patterns + ")";
    }
    if (!Out.empty()) Out += ";;";
    Out += Description;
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
  // With no preset name, the dialog opens in the folder of the last saved session.
  Request.InitialPath = FileName.empty() ? GetLastSessionFolder() : FileName;
  for (;;) {
    std::string Name = FileName;
    if (!Prompter().ChoosePath(Request, Name)) return false;
    const std::string Error = ValidateSessionFileName(Name, DefaultExt);
    if (Error.empty()) {
      FileName = Name;
      return true;
    }
    ShowMessage(Error, TPromptKind::Warning);
    // The next round opens at the completed name that ValidateSessionFileName wrote into Name.
    Request.InitialPath = Name;
  }
}

std::string ValidateSessionFileName(std::string& Name, const std::string& DefaultExt) {
  if (platform::rtl::Trim(Name).empty()) return "Please choose/enter Sessoin file.";
  std::string N = Name;
  // With DefaultExt "ses", "my task" becomes the per-user folder followed by "my_task.ses". A name
  // that has a folder keeps its blanks.
  if (platform::rtl::ExtractFilePath(N).empty()) N = GetAppDataDir() + platform::rtl::ReplaceAll(N, " ", "_");
  if (platform::rtl::ExtractFileExt(N).empty()) N += "." + DefaultExt;
  Name = N;
  if (!platform::rtl::FileExists(N)) {
    // Creating the empty file shows before the dialog closes that the file can be created there.
    // An existing file is left untouched.
    std::FILE* F = std::fopen(N.c_str(), "wb");
    if (!F)
      return "Can not create Session file \"" + N + "\": " + std::strerror(errno) +
             ", please select another file.";
    std::fclose(F);
  }
  return "";
}
