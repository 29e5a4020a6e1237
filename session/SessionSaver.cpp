#include "session/SessionSaver.h"

#include "core/AppSettings.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"
#include "session/TaskSession.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool TSessionSaver::SaveWithDialog(ISessionSaveDialog& Dialog) {
  std::string Description =
      "Save Session (" + platform::rtl::ReplaceAll(Session->GetDisplayName(), "\r\n", "  ") + ")";
  Dialog.Preset(Session->FileName, Session->FileFilter, Session->DefaultExt, Description);
  bool Saved = Dialog.Execute();
  if (Saved) Session->SaveToFile(Dialog.GetFileName());
  MakeBatch = Saved && Dialog.GetMakeBatch();
  return Saved;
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
