#pragma once
// The command-line run: name=value parameters, a log file, one logon, then one session file,
// every session file of a workspace, or an SQL script, without any window.
//
// Exit code of a run: 0 when everything ran to its end without an error, 1 when something ran
// but rows, items, sessions or statements failed, 2 when nothing could run (bad parameters,
// missing file, a source or table that cannot be opened, failed logon, a log file that cannot be
// written), 3 on an unexpected exception, 128 + the signal when SIGINT (130) or SIGTERM (143)
// stopped it.
#include "platform/rtl/NameValueList.h"
#include "session/StopRequest.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TLogger;
class TLogAppender;
class TMemoryLogAppender;
class TSessionObjectFactory;

// One database side as the command-line run needs it: its logon and its script runner.
class ICmdLineDBSide {
public:
  virtual ~ICmdLineDBSide() = default;
  // Logs on from the command line's name=value list; false or an exception when it fails.
  virtual bool LogonViaCmd(const TNameValueList& Params) = 0;
  // Logs on from a section of an INI file, each logon setting that the command line's Params give
  // taking the place of the section's; false or an exception when it fails.
  virtual bool LogonViaIni(const std::string& FileName, const std::string& Section,
                           const TNameValueList& Params) = 0;
  // The logon settings that parameters can give, by their names in the log ("server", "user",
  // ...), each with whether Params give it; in the order the log names them.
  virtual std::vector<std::pair<std::string, bool>> LogonSettings(const TNameValueList& Params) = 0;
  // Runs the statements of a script (cut by platform::db::SplitScriptStatements) in order, each
  // as it is; Done counts those that ran. Raises with the server's message when one fails. Once
  // Stop is requested no further statement starts, and one that runs on the server is ended:
  // the script ends early, without an error. Returns true when the stop ended statement Done
  // while it ran: a table that keeps what a statement did before it was ended (MyISAM) may hold
  // part of its changes.
  virtual bool ExecuteScript(const std::vector<std::string>& Statements, size_t& Done,
                             TStopRequest& Stop) = 0;
  // While the registration lives, Stop ends a statement that waits on this side's connection.
  virtual TStopRequest::TRegistration EndOnStop(TStopRequest& /*Stop*/) { return {}; }
};

class TCmdLineProcessor {
public:
  // Args: the process's parameters without the program name.
  TCmdLineProcessor(std::vector<std::string> Args, TSessionObjectFactory* Factory);
  TCmdLineProcessor(const TCmdLineProcessor&) = delete;
  TCmdLineProcessor& operator=(const TCmdLineProcessor&) = delete;
  virtual ~TCmdLineProcessor();

  TNameValueList Params;
  std::string LogFile;
  TSessionObjectFactory* SessionObjectFactory; // not owned
  TLogger* Logger = nullptr;
  std::unique_ptr<TLogAppender> LogAppender;
  // Keeps the run's error lines, so that a run that could not run says why on standard error
  // even when its messages went to a log file.
  std::unique_ptr<TMemoryLogAppender> ErrorLines;
  int ExitCode = 2;

  bool Run();
  virtual bool Process() { return false; }
  // The trimmed value of the first parameter of that name (letter case ignored).
  std::string ParamValue(const std::string& Name) const;

protected:
  // A warning in the run's log for each parameter that nothing reads (named, never its value).
  void WarnUnknownParams();
  std::vector<std::string> Args;
};

class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
public:
  TDBConvertCmdLineProcessor(std::vector<std::string> Args, TSessionObjectFactory* Factory,
                             ICmdLineDBSide* SourceSide, ICmdLineDBSide* DestSide);

  std::string WorkspaceFile;
  std::string SessionFile;
  std::string SqlFile;
  std::string SqlTarget;      // "source", "dest" or "check"
  ICmdLineDBSide* SourceSide; // not owned, may be absent
  ICmdLineDBSide* DestSide;   // not owned, may be absent

  bool Process() override;
  virtual void BeforeSourceLogon() {}
  virtual void BeforeDestLogon() {}
  // Logs on each side once: from its section of the session file (SourceDB, TargetDB) when it has
  // one, each logon parameter given taking the place of the section's key; else from the logon
  // parameters alone. The log says where each setting came from, never its value.
  bool Logon();
  bool HasSection(const std::string& Name);
  // Warns in the log when the session file's Section holds a password (plain or stored, which
  // anyone who reads it can recover) and users other than its owner may read the file.
  void WarnIfPasswordReadable(const std::string& Section);
  void RunWorkspace();
  void RunSession();
  void RunSqlScript();

private:
  // "Logon: ..." for the run's log: which settings come from the section (empty: none is read)
  // and which from the command line.
  std::string LogonSourceText(ICmdLineDBSide& Side, const std::string& Section);
  int Ran = 0;         // sessions and scripts that ran
  bool Failed = false; // something failed or could not run
};

class TConvertSessionCmdHandler {
public:
  explicit TConvertSessionCmdHandler(TSessionObjectFactory* Factory) : SessionObjectFactory(Factory) {}
  TSessionObjectFactory* SessionObjectFactory;
  // After Run: none of the session's items got as far as its rows.
  bool NothingRan = false;
  // Runs the session; true when it ran to its end without losing rows or items. Keys of the
  // session file that nothing reads are warnings in the run's log. Stop, when given, is the
  // run's stop request (the caller's, made before the session was loaded).
  bool Run(const std::string& SessionFileName, const std::string& LogFileName, TStopRequest* Stop = nullptr);
};
