/*
 * Works out the application name from the process arguments and chooses between a command-line run
 * and a window run. Run calls the virtual Initialize, then RunCommandLine when there are
 * parameters, or else sets GUIMode, adds an error-level file appender and the exception
 * statistics, runs the event loop and removes both again. Exceptions that escape a window's
 * handler reach HandleException through the run options; it logs them, shows a report in a window
 * run only, and clears the statistics.
 */
#include "app/App.h"

#include "app/AppHooks.h"
#include "core/AppSettings.h"
#include "core/ExceptionStat.h"
#include "core/FileLogAppender.h"
#include "core/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "ui/GuiRun.h"

#include <exception>
#include <new>

// Set by the TConvertApp constructor; cleared by Destroy and by the destructor, each only when it
// still points at that object.
TApp* AppInstance = nullptr;

namespace {
// Kept raw so that RunGUI can pass the same argc and argv on to the GUI library.
int processArgc = 0;
char** processArgv = nullptr;
// A function-local static is built on first use, so it is ready even when SetProcessArgs runs
// before other static objects are initialised.
std::vector<std::string>& Params() {
  static std::vector<std::string> params;
  return params;
}
} // namespace

void SetProcessArgs(int argc, char** argv) {
  processArgc = argc;
  processArgv = argv;
  // A second call replaces the list instead of appending to it.
  Params().clear();
  for (int i = 1; i < argc; ++i)
    Params().emplace_back(argv[i]);
}

const std::vector<std::string>& GetCommandLineParams() {
  return Params();
}

std::string MakeAppName(const std::string& executablePath) {
  std::string name = platform::rtl::ExtractFileName(executablePath);
  auto p = name.find(".exe");
  if (p != std::string::npos) name.erase(p, 4);
  return name;
}

TApp::TApp() {
  if (AppInstance) throw EAbort();
  // Uses argv[0] when it exists and is not null; otherwise it falls back to the executable path
  // the runtime reports.
  std::string exe = processArgc > 0 && processArgv && processArgv[0] ? processArgv[0] : "";
  if (exe.empty()) exe = platform::rtl::GetExecutablePath();
  AppName = MakeAppName(exe);
  if (AppName.empty()) AppName = "tabulon";
  // The runtime's application name names the per-user configuration folder.
  platform::rtl::SetApplicationName(AppName);
  // Exceptions of the windows reach HandleException through the GUI run's options.
}

TApp::~TApp() {
  DoneLogging();
  if (AppInstance == this) AppInstance = nullptr;
}

bool TApp::HasCommandLineParams() {
  return !GetCommandLineParams().empty();
}

TApp* TApp::GetInstance() {
  if (!AppInstance) throw Exception("TApp not create.");
  return AppInstance;
}

bool TApp::IsGUIMode() {
  return AppInstance && AppInstance->GUIMode;
}

int TApp::Run() {
  TLog::GetGlobalLogger()->Debug("Start " + AppName);
  Initialize();
  if (HasCommandLineParams()) {
    try {
      return RunCommandLine();
    } catch (const std::exception& e) {
      // An exception that RethrowIfOutOfMemory lets through is logged only at debug level and
      // gives exit code 3.
      RethrowIfOutOfMemory(e);
      TLog::GetGlobalLogger()->Debug(e.what());
      return 3;
    }
  }
  // Set before InitLogging so that ReportException and DoneLogging treat this as a window run.
  GUIMode = true;
  InitLogging();
  int rc = RunGUI();
  DoneLogging();
  return rc;
}

int TApp::RunCommandLine() {
  return 2;
}

std::string TApp::GetSystemInfo() {
  return GetPlatformName();
}

void TApp::HandleException(const std::string& message) {
  TLog::GetGlobalLogger()->Error(message);
  ReportException(message);
  TExceptionStat::Clear();
}

void TApp::ReportException(const std::string& message) {
  if (!GUIMode) return;
  if (AppHooks().ShowExceptionReport) AppHooks().ShowExceptionReport(message);
}

int TApp::RunGUI() {
  TGuiRunOptions options;
  options.Title = "Tabulon";
  options.OnException = [this](const std::string& m) { HandleException(m); };
  // From here on the runtime's application name is the window title.
  platform::rtl::SetApplicationName(options.Title);
  // Static, so the count stays valid after this call returns; with no process arguments, the
  // single name in fallbackArgv is passed.
  static int argc = 0;
  static char* fallbackArgv[] = {const_cast<char*>("tabulon"), nullptr};
  argc = processArgc > 0 ? processArgc : 1;
  char** argv = processArgc > 0 ? processArgv : fallbackArgv;
  return ::RunGUI(argc, argv, options);
}

void TApp::InitLogging() {
  AddExceptionLogAppender();
  TExceptionStat::Initialize();
  // After an action with errors the window run shows the error report.
  TExceptionStat::SetReportHandler(AppHooks().ShowExceptionReport);
}

void TApp::AddExceptionLogAppender() {
  // A second call adds no further appender.
  if (ExceptionLogAppender) return;
  ExceptionLogAppender = std::make_unique<TFileLogAppender>(GetExceptionLogFileName(AppName));
  ExceptionLogAppender->SetErrorLevel();
  TLog::GetGlobalLogger()->AddAppender(ExceptionLogAppender.get());
}

void TApp::DoneLogging() {
  // Releasing the appender takes it out of "Global".
  if (!GUIMode && !ExceptionLogAppender) return;
  ExceptionLogAppender.reset();
  TExceptionStat::Finalize();
  TExceptionStat::SetReportHandler(nullptr);
}
