/*
 * Runs the batch-file dialog without its window. TBatchFileCreateDlg holds the three names and
 * derives the log and script names from the session file. On OK or schedule it copies the names
 * into its TBatchOptions, validates them and writes the script. A creator makes its dialog through
 * CreateDialog; the logon creator fills in the logons and goes through NewBatchFileDialog, where
 * an installed maker takes over the options and otherwise the plain dialog is used. Scheduling
 * starts the configured program directly with posix_spawnp and waits for its exit status. The
 * names stay empty until SetSessionFile is called, and validation refuses empty names.
 */
#include "session/BatchFileCreator.h"

#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "platform/rtl/FileUtils.h"
#include "session/BatchOptions.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

// The process's environment, passed on whole to the scheduler program.
extern char** environ;

// ---------------------------------------------------------------- TBatchFileCreateDlg

TBatchFileCreateDlg::TBatchFileCreateDlg(std::unique_ptr<TBatchOptions> AOptions)
    : Options(std::move(AOptions)) {
  // A null options object is replaced by a plain one, so Options is never null afterwards and
  // GetOptions can dereference it.
  if (!Options) Options = std::make_unique<TBatchOptions>();
}

TBatchFileCreateDlg::~TBatchFileCreateDlg() = default;

void TBatchFileCreateDlg::SetSessionFile(const std::string& ASessionFile) {
  SessionFile = ASessionFile;
  // Ext is set before InitFileFilters because the session filter is built from it: "/d/run.xlf"
  // gives Ext ".xlf", LogFile "/d/run.log", BatchFile "/d/run.sh" and the filter "Session File
  // (*.xlf)|*.xlf".
  Ext = platform::rtl::ExtractFileExt(ASessionFile);
  DeriveBatchFileNames(ASessionFile, LogFile, BatchFile);
  InitFileFilters();
}

void TBatchFileCreateDlg::InitFileFilters() {
  SessionFileFilter = "Session File (*" + Ext + ")|*" + Ext;
  BatchFileFilter = "Batch File (*.sh)|*.sh";
}

bool TBatchFileCreateDlg::Execute() {
  // Without a window, pressing OK is the whole run; when validation fails, Created keeps the value
  // it had before.
  OkPressed();
  return Created;
}

bool TBatchFileCreateDlg::WriteFromEdits() {
  Options->SessionFile = SessionFile;
  Options->LogFile = LogFile;
  Options->BatchFile = BatchFile;
  if (!Options->Validate()) {
    ShowMessage(Options->ErrorMessage, TPromptKind::Warning);
    return false;
  }
  Options->WriteBatchFile();
  return true;
}

bool TBatchFileCreateDlg::OkPressed() {
  if (!WriteFromEdits()) return false;
  // A non-empty warning turns the confirmation into a warning that holds both texts; the file has
  // been written either way.
  const std::string Warning = Options->GetRunWarning();
  if (Warning.empty())
    ShowMessage("File " + Options->BatchFile + " Created.");
  else
    ShowMessage("File " + Options->BatchFile + " Created.\n\n" + Warning, TPromptKind::Warning);
  Created = true;
  return true;
}

bool TBatchFileCreateDlg::SchedulePressed() {
  if (!WriteFromEdits()) return false;
  const std::string Program = ReadAppSetting("SchedulerProgram");
  // With no scheduler configured, the script exists but nothing was scheduled: Created is false
  // while the dialog may still close.
  if (Program.empty()) {
    ShowMessage("No task scheduler program is configured (conf.ini [App] SchedulerProgram); the batch file " +
                    Options->BatchFile + " was created.",
                TPromptKind::Warning);
    Created = false;
    return true;
  }
  // The batch file name goes inside one argument, application=<name>, whatever spaces or quotes it
  // holds.
  Created = RunScheduler(Program, "application=" + Options->BatchFile);
  return true;
}

bool TBatchFileCreateDlg::RunScheduler(const std::string& Program, const std::string& Argument) {
  // Argv entries must be non-const char*, hence the copies; Argv[0] is the program name as given,
  // and posix_spawnp searches PATH for it when it has no slash.
  std::string P = Program, A = Argument;
  char* Argv[] = {P.data(), A.data(), nullptr};
  pid_t Pid = 0;
  if (posix_spawnp(&Pid, P.c_str(), nullptr, nullptr, Argv, environ) != 0) return false;
  int Status = 0;
  // waitpid is retried when a signal interrupts it; a child ended by a signal counts as a failure.
  while (waitpid(Pid, &Status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// ---------------------------------------------------------------- TBatchFileCreator

namespace {
TBatchFileDialogMaker& DialogMaker() {
  // A function-local static, constructed on first use, so it exists whenever a maker is set or
  // read.
  static TBatchFileDialogMaker Maker;
  return Maker;
}
} // namespace

void SetBatchFileDialogMaker(TBatchFileDialogMaker Maker) {
  DialogMaker() = std::move(Maker);
}

std::unique_ptr<IBatchFileDialog> NewBatchFileDialog(std::unique_ptr<TBatchOptions> Options) {
  if (DialogMaker()) return DialogMaker()(std::move(Options));
  return std::make_unique<TBatchFileCreateDlg>(std::move(Options));
}

bool TBatchFileCreator::ShowDialog() {
  auto Dialog = CreateDialog();
  return Dialog && Dialog->Execute();
}

bool TBatchFileCreator::ShowDialogForSession(const std::string& SessionFile) {
  auto Dialog = CreateDialog();
  if (!Dialog) return false;
  Dialog->SetSessionFile(SessionFile);
  return Dialog->Execute();
}

TLogonBatchFileCreator::TLogonBatchFileCreator(TLogonGetter ASourceLogon, TLogonGetter ATargetLogon)
    : SourceLogon(std::move(ASourceLogon)), TargetLogon(std::move(ATargetLogon)) {}

std::unique_ptr<IBatchFileDialog> TLogonBatchFileCreator::CreateDialog() {
  auto Options = std::make_unique<TLogonBatchOptions>();
  Options->Key = "session";
  // A missing getter, or one that returns null, leaves that side without a logon, and validation
  // and saving then skip it.
  Options->SourceLogon = SourceLogon ? SourceLogon() : nullptr;
  Options->TargetLogon = TargetLogon ? TargetLogon() : nullptr;
  return NewBatchFileDialog(std::move(Options));
}

void TLogonBatchFileCreator::SaveLogons(const std::string& SessionFile) {
  SaveSessionLogons(SessionFile, SourceLogon ? SourceLogon() : nullptr,
                    TargetLogon ? TargetLogon() : nullptr);
}
