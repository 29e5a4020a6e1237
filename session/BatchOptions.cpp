/*
 * Builds the batch file's shell script, checks its inputs and writes it. Validate checks the three
 * names; the logon variant first checks each logon that is present, source before target.
 * WriteBatchFile of the logon variant stores the logons in the session file before the script is
 * written, and every path in the script is quoted with ShellQuote. GetRunWarning tells the dialog
 * when a script that was written will not be able to log on.
 */
#include "session/BatchOptions.h"

#include "core/LogonOption.h"
#include "platform/rtl/FileUtils.h"

std::string ShellQuote(const std::string& Text) {
  std::string Q = "'";
  // Each ' closes the quote, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char C : Text) {
    if (C == '\'')
      Q += "'\\''";
    else
      Q += C;
  }
  return Q + "'";
}

void DeriveBatchFileNames(const std::string& SessionFile, std::string& LogFile, std::string& BatchFile) {
  // The extension at the end of the name: the same text earlier in the path ("a.xlf.d/") stays.
  LogFile = platform::rtl::ChangeFileExt(SessionFile, ".log");
  BatchFile = platform::rtl::ChangeFileExt(SessionFile, ".sh");
}

bool TBatchOptions::Validate() {
  if (SessionFile.empty()) {
    ErrorMessage = "Please enter sessoin file name.";
    return false;
  }
  if (LogFile.empty()) {
    ErrorMessage = "Please enter log file name.";
    return false;
  }
  if (BatchFile.empty()) {
    ErrorMessage = std::string("Please enter ") + "batch" + " file name.";
    return false;
  }
  return true;
}

std::string TBatchOptions::BuildBatchText() const {
  std::string Program = ProgramPath.empty() ? platform::rtl::GetExecutablePath() : ProgramPath;
  std::string Folder = platform::rtl::ExtractFilePath(Program);
  // A program with no folder part runs from the current folder, so cd gets ./ rather than an empty
  // argument.
  if (Folder.empty()) Folder = "./";
  // For program /opt/x/app and session /d/a.xlf, the last line is '/opt/x/app' session='/d/a.xlf'
  // logfile='/d/a.log'; Key is written unquoted.
  return "#!/bin/sh\n"
         "cd " +
         ShellQuote(Folder) + "\n" + ShellQuote(Program) + " " + Key + "=" + ShellQuote(SessionFile) +
         " logfile=" + ShellQuote(LogFile) + "\n";
}

void TBatchOptions::WriteBatchFile() {
  // Mode 0755 makes the script executable.
  platform::rtl::WriteFileAtomic(BatchFile, BuildBatchText(), 0755);
}

bool TLogonBatchOptions::Validate() {
  if (SourceLogon && !SourceLogon->Validate()) {
    ErrorMessage = SourceLogon->ErrorMessage;
    return false;
  }
  if (TargetLogon && !TargetLogon->Validate()) {
    ErrorMessage = TargetLogon->ErrorMessage;
    return false;
  }
  return TBatchOptions::Validate();
}

std::string TLogonBatchOptions::GetRunWarning() const {
  // An empty password needs no saving, so only a non-empty unsaved one raises the warning, and one
  // warning covers both sides.
  for (const TLogonOption* Logon : {SourceLogon, TargetLogon})
    if (Logon && !Logon->SavePassword && !Logon->Password.empty())
      return "The password of the logon was not saved (\"Save Password\" was off), so the batch file cannot "
             "log on to the database. Log on again with \"Save Password\" checked and create the batch file "
             "again.";
  return {};
}

void SaveSessionLogons(const std::string& SessionFile, TLogonOption* SourceLogon, TLogonOption* TargetLogon) {
  if (SourceLogon) SourceLogon->SaveToIni(SessionFile, "SourceDB");
  if (TargetLogon) TargetLogon->SaveToIni(SessionFile, "TargetDB");
}

void TLogonBatchOptions::WriteBatchFile() {
  // The logons go into the session file before the script is written.
  SaveSessionLogons(SessionFile, SourceLogon, TargetLogon);
  TBatchOptions::WriteBatchFile();
}
