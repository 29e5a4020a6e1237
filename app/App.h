#pragma once
// The root of the application class chain: the process run (window or command line), the
// logging set-up of a window run and the handling of exceptions that reach the event loop.
// Exactly one application object exists; the edition class makes it on first request.
#include <memory>
#include <string>
#include <vector>

class TFileLogAppender;

// The process's arguments, kept for the run branch and for the GUI library.
void SetProcessArgs(int argc, char** argv);
// The command-line parameters (without the program name).
const std::vector<std::string>& GetCommandLineParams();

// The executable's file name without its folder and with the first ".exe" (exact letter case)
// removed.
std::string MakeAppName(const std::string& executablePath);

class TApp {
public:
  virtual ~TApp();
  TApp(const TApp&) = delete;
  TApp& operator=(const TApp&) = delete;

  bool GUIMode = false;
  std::unique_ptr<TFileLogAppender> ExceptionLogAppender; // owned during a window run
  std::string AppName;

  virtual bool HasCommandLineParams();
  virtual void Initialize() {}
  // The instance; raises "TApp not create." when there is none.
  static TApp* GetInstance();
  static bool IsGUIMode();
  // Logs the start, then runs the command line (with parameters) or the windows. Returns the
  // process exit code: the command-line run's code, the event loop's code, or 3 when the
  // command-line run failed with an exception.
  virtual int Run();
  // Returns the exit code of the command-line run; here: 2, nothing could run.
  virtual int RunCommandLine();
  virtual std::string GetSystemInfo();
  // The application's handler of exceptions that escape an event handler of the windows.
  void HandleException(const std::string& message);
  // Shows the error report for a message, only in a window run.
  void ReportException(const std::string& message);

protected:
  // Fails with EAbort when an application object exists already.
  TApp();
  virtual int RunGUI();
  void InitLogging();
  void DoneLogging();
  void AddExceptionLogAppender();
};

// The single application object (null before construction and after destruction).
extern TApp* AppInstance;
