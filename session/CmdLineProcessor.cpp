#include "session/CmdLineProcessor.h"

#include "core/AppSettings.h"
#include "core/FileLogAppender.h"
#include "core/Log.h"
#include "core/MemoryLogAppender.h"
#include "core/ProductInfo.h"
#include "core/StdErrLines.h"
#include "core/StdErrLogAppender.h"
#include "platform/db/DBError.h"
#include "platform/db/SqlScanner.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StrUtils.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/ConvertTypeOptions.h"
#include "session/Outputer.h"
#include "session/SessionExecutor.h"
#include "session/SessionIni.h"
#include "session/SessionObjectFactory.h"
#include "session/StopRequest.h"
#include "session/StopSignal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::rtl::FileExists;
using platform::rtl::Trim;

// ---------------------------------------------------------------- TCmdLineProcessor

namespace {
// The same file whatever way the paths are written (relative, with "..", through links).
bool SameFilePath(const std::string& A, const std::string& B) {
  std::error_code Ea, Eb;
  const std::filesystem::path Pa = std::filesystem::weakly_canonical(std::filesystem::absolute(A, Ea), Ea);
  const std::filesystem::path Pb = std::filesystem::weakly_canonical(std::filesystem::absolute(B, Eb), Eb);
  return !Ea && !Eb && Pa == Pb;
}

// Every line as it is (not trimmed, empty lines included); CR LF, LF or CR end a line.
std::vector<std::string> SplitWorkspaceLines(const std::string& Text) {
  std::vector<std::string> Lines;
  std::string Line;
  for (size_t I = 0; I < Text.size(); ++I) {
    char C = Text[I];
    if (C == '\r' || C == '\n') {
      Lines.push_back(Line);
      Line.clear();
      if (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
    } else {
      Line += C;
    }
  }
  if (!Line.empty()) Lines.push_back(Line);
  return Lines;
}

// The first data file (source workbook or output file) of the run's sessions that is LogFile;
// Role and Session name it. Sessions that cannot be read are left to the run to report.
bool LogFileIsSessionData(const std::string& LogFile, const std::vector<std::string>& Sessions,
                          std::string& Role, std::string& Session) {
  for (const auto& S : Sessions) {
    if (S.empty() || !FileExists(S)) continue;
    std::vector<TSessionDataFile> Files;
    try {
      Files = ReadSessionDataFiles(S);
    } catch (const std::exception& Caught) {
      RethrowIfOutOfMemory(Caught);
      continue;
    }
    for (const auto& F : Files)
      if (SameFilePath(LogFile, F.Path)) {
        Role = F.Role;
        Session = S;
        return true;
      }
  }
  return false;
}
} // namespace

TCmdLineProcessor::TCmdLineProcessor(std::vector<std::string> AArgs, TSessionObjectFactory* Factory)
    : SessionObjectFactory(Factory), Args(std::move(AArgs)) {}

TCmdLineProcessor::~TCmdLineProcessor() = default;

const char* const CmdLineUsage =
    "usage: tabulon session=<file.xlf|file.xln> [logfile=<file>]\n"
    "       tabulon workspace=<file listing session files> [logfile=<file>]\n"
    "       tabulon sql=<file> | source_sql=<file> | dest_sql=<file> [logfile=<file>]\n"
    "       tabulon --help | -h | --version\n"
    "The database logon comes from the session file's [TargetDB] section or from the parameters\n"
    "mysql_server, mysql_port, mysql_database, mysql_username, mysql_password, mysql_unicode.\n"
    "Without logfile the run's messages go to standard error.\n"
    "Exit codes: 0 all ran without an error; 1 rows, items or sessions failed, the connection\n"
    "was lost or the log could not be written to its end; 2 nothing could run\n"
    "(bad parameters, missing or unreadable file, failed logon, log file not writable);\n"
    "3 unexpected error; 129 stopped by SIGHUP (the terminal was closed); 130 stopped by SIGINT\n"
    "(Ctrl+C); 143 stopped by SIGTERM.\n"
    "Ctrl+C, SIGTERM or SIGHUP stop the run at its next row; the rows stored so far stay in the table.\n"
    "To resume, run the session again with LoadRowsType=Part and SkipRows=N-2 (N-1 without a header),\n"
    "N the first row the log names as not stored or not read (a Replace resumes as LoadType=0, Append).\n"
    "Without arguments tabulon opens its window.";

namespace {

// "3 of 5 (line 12)": statement Index (from 0) of a script.
std::string StatementAt(const std::vector<platform::db::ScriptStatement>& Statements, size_t Index) {
  return std::to_string(Index + 1) + " of " + std::to_string(Statements.size()) + " (line " +
         std::to_string(Statements[Index].Line) + ")";
}

// What of a script was not run, from statement First (from 0) on.
std::string NotRunText(const std::vector<platform::db::ScriptStatement>& Statements, size_t First) {
  const size_t Last = Statements.size() - 1;
  if (First == Last)
    return "statement " + std::to_string(First + 1) + " (line " + std::to_string(Statements[First].Line) +
           ") was not run";
  return "statements " + std::to_string(First + 1) + " to " + std::to_string(Last + 1) + " (lines " +
         std::to_string(Statements[First].Line) + " to " + std::to_string(Statements[Last].Line) +
         ") were not run";
}

// The statements of a script that ran before statement Done (from 0), as the end of a sentence.
std::string RanText(size_t Done) {
  if (Done == 0) return "";
  return Done == 1 ? "; statement 1 ran" : "; statements 1 to " + std::to_string(Done) + " ran";
}

// The parameters that the run or its logon read; anything else is named in the log.
bool IsKnownParam(const std::string& Name) {
  static const char* const Known[] = {"session",        "workspace",      "logfile",        "sql",
                                      "source_sql",     "dest_sql",       "mysql_server",   "mysql_port",
                                      "mysql_database", "mysql_username", "mysql_password", "mysql_unicode",
                                      "server",         "port",           "database",       "username",
                                      "password",       "unicode"};
  for (const char* K : Known)
    if (platform::rtl::SameText(Name, K)) return true;
  return false;
}

// The program's name and version as the about box shows them.
std::string VersionText() {
  const std::string V = ProductVersion; // major.minor.release.build
  const size_t Second = V.find('.', V.find('.') + 1);
  const size_t Third = V.find('.', Second + 1);
  return std::string(ProductName) + " (" + GetPlatformName() + ") Version " + V.substr(0, Second) +
         " (Release " + V.substr(Second + 1, Third - Second - 1) + " Build " + V.substr(Third + 1) + ")";
}

// Empty when the log file can be opened for appending (it is created when missing), else why not.
std::string LogFileProblem(const std::string& Name) {
  const int Fd = ::open(Name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (Fd < 0) return std::strerror(errno);
  ::close(Fd);
  return "";
}

// What the log says when the run ends for want of memory: how much the process held, and its
// limit when one is set (a scheduler's ulimit).
std::string OutOfMemoryText() {
  std::string Text = "Out of memory: the run ends here, unfinished (exit code 3)";
  struct rusage Usage {};
  if (::getrusage(RUSAGE_SELF, &Usage) == 0 && Usage.ru_maxrss > 0)
    Text += "; the process held up to " + std::to_string(Usage.ru_maxrss / 1024) + " MB";
  struct rlimit Limit {};
  if (::getrlimit(RLIMIT_AS, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY)
    Text += ", its limit (ulimit -v) is " + std::to_string(Limit.rlim_cur / (1024 * 1024)) + " MB";
  return Text + ".";
}

} // namespace

std::string TCmdLineProcessor::ParamValue(const std::string& Name) const {
  return Trim(Params.Values(Name));
}

bool TCmdLineProcessor::Run() {
  bool Result = false;
  try {
    if (Args.empty()) {
      std::fprintf(stderr, "%s\n", CmdLineUsage);
      ExitCode = 2;
      return false;
    }
    for (const auto& A : Args) {
      const std::string Arg = Trim(A);
      if (Arg == "--help" || Arg == "-h") {
        std::printf("%s\n", CmdLineUsage);
        ExitCode = 0;
        return true;
      }
      if (Arg == "--version") {
        std::printf("%s\n", VersionText().c_str());
        ExitCode = 0;
        return true;
      }
    }
    for (const auto& A : Args)
      Params.AddLine(A);
    LogFile = ParamValue("logfile");
    // The log is appended to: pointed at one of the run's own input files it would damage it.
    for (const char* Key : {"session", "workspace", "sql", "source_sql", "dest_sql"}) {
      const std::string Input = ParamValue(Key);
      if (!LogFile.empty() && !Input.empty() && SameFilePath(LogFile, Input)) {
        std::fprintf(stderr, "Log File can not set to the %s file: %s\n", Key, Input.c_str());
        ExitCode = 2;
        return false;
      }
    }
    // Nor may it be a workbook a session reads or a file it writes: the check reads the session
    // files before the log is opened, so a refused run leaves those files untouched.
    if (!LogFile.empty()) {
      std::vector<std::string> Sessions{ParamValue("session")};
      const std::string Workspace = ParamValue("workspace");
      if (!Workspace.empty() && FileExists(Workspace))
        for (auto& L : SplitWorkspaceLines(platform::rtl::ReadFileText(Workspace)))
          Sessions.push_back(std::move(L));
      std::string Role, Session;
      if (LogFileIsSessionData(LogFile, Sessions, Role, Session)) {
        std::fprintf(stderr, "Log File can not set to the %s file of session %s: %s\n", Role.c_str(),
                     Session.c_str(), LogFile.c_str());
        ExitCode = 2;
        return false;
      }
    }
    // A log that cannot be written would lose every message of the run, its row errors among
    // them: the run does not start.
    if (!LogFile.empty()) {
      const std::string Problem = LogFileProblem(LogFile);
      if (!Problem.empty()) {
        std::fprintf(stderr, "tabulon: cannot open the log file %s: %s; nothing was run.\n", LogFile.c_str(),
                     Problem.c_str());
        ExitCode = 2;
        return false;
      }
    }
    // Without a log file the run's messages go to standard error rather than nowhere.
    if (LogFile.empty())
      LogAppender = std::make_unique<TStdErrLogAppender>();
    else
      LogAppender = std::make_unique<TFileLogAppender>(LogFile);
    LogAppender->SetInfoLevel();
    Logger = TLog::GetLogger("cmdline");
    Logger->AddAppender(LogAppender.get());
    if (!LogFile.empty()) {
      ErrorLines = std::make_unique<TMemoryLogAppender>();
      ErrorLines->SetErrorLevel();
      Logger->AddAppender(ErrorLines.get());
    }
    WarnUnknownParams();
    Result = Process();
    // A log that lost lines is no record of the run (standard error said so when it happened):
    // the run does not end as a success.
    if (!LogFile.empty() && LogFileWriteFailed(LogFile) && ExitCode == 0) ExitCode = 1;
    if (ExitCode == 2 && ErrorLines)
      for (const std::string& Line : ErrorLines->Lines)
        WriteStdErrLine(Line);
  } catch (const std::bad_alloc&) {
    // The log is the record of a run that nobody watches: it says why the run ended. Unwinding
    // has freed what the run held, so the line can mostly be written; when even that fails, the
    // program's own message on standard error remains.
    try {
      if (Logger) Logger->Log(llFatal, OutOfMemoryText());
    } catch (...) {
    }
    throw;
  } catch (const std::exception& E) {
    if (Logger)
      Logger->Error(E.what());
    else
      TLog::GetGlobalLogger()->Error(E.what());
    ExitCode = 3;
    Result = false;
  }
  return Result;
}

void TCmdLineProcessor::WarnUnknownParams() {
  for (const auto& A : Args) {
    const std::string Arg = Trim(A);
    const size_t Eq = Arg.find('=');
    // Only the name: the value may be a password.
    if (Eq == std::string::npos || Eq == 0)
      Logger->Log(llWarn,
                  "Parameter ignored, it is not name=value: " + (Eq == 0 ? std::string("=...") : Arg));
    else if (!IsKnownParam(Trim(Arg.substr(0, Eq))))
      Logger->Log(llWarn, "Unknown parameter ignored: " + Trim(Arg.substr(0, Eq)));
  }
}

// ---------------------------------------------------------------- TDBConvertCmdLineProcessor

TDBConvertCmdLineProcessor::TDBConvertCmdLineProcessor(std::vector<std::string> AArgs,
                                                       TSessionObjectFactory* Factory, ICmdLineDBSide* Source,
                                                       ICmdLineDBSide* Dest)
    : TCmdLineProcessor(std::move(AArgs), Factory), SourceSide(Source), DestSide(Dest) {}

bool TDBConvertCmdLineProcessor::Process() {
  Ran = 0;
  Failed = false;
  SessionFile = ParamValue("session");
  static const char* const RunKeys[] = {"session", "workspace", "sql", "source_sql", "dest_sql"};
  bool AnyRunKey = false;
  for (const char* K : RunKeys)
    AnyRunKey = AnyRunKey || !ParamValue(K).empty();
  if (!AnyRunKey) {
    // Nothing to run, so no logon either: tell how the program is called.
    Logger->Error(std::string("nothing to run.\n") + CmdLineUsage);
    ExitCode = 2;
    return false;
  }
  // A file to run that is not there is the first thing to say: a logon would fail for it (its
  // [TargetDB] cannot be read) or would be made for nothing.
  for (const char* Key : RunKeys) {
    const std::string File = ParamValue(Key);
    if (File.empty() || FileExists(File)) continue;
    const std::string Kind =
        std::strcmp(Key, "session") == 0 || std::strcmp(Key, "workspace") == 0 ? Key : "sql";
    Logger->Error(Kind + " file: " + File + " not exists.");
    ExitCode = 2;
    return false;
  }
  if (!Logon()) {
    ExitCode = 2;
    return false;
  }
  WorkspaceFile = ParamValue("workspace");
  if (!WorkspaceFile.empty()) {
    RunWorkspace();
  } else if (!SessionFile.empty()) {
    RunSession();
  } else {
    SqlFile = ParamValue("source_sql");
    SqlTarget = "source";
    if (SqlFile.empty()) {
      SqlFile = ParamValue("dest_sql");
      SqlTarget = "dest";
    }
    if (SqlFile.empty()) {
      SqlFile = ParamValue("sql");
      SqlTarget = "check";
    }
    RunSqlScript();
  }
  if (const int Signal = PendingStopSignal()) {
    Logger->Info(std::string("Stopped by ") + StopSignalName(Signal) + ".");
    ExitCode = 128 + Signal;
  } else if (Ran == 0)
    ExitCode = 2;
  else
    ExitCode = Failed ? 1 : 0;
  return true;
}

bool TDBConvertCmdLineProcessor::HasSection(const std::string& Name) {
  if (SessionFile.empty()) return false;
  platform::rtl::IniFile Ini(SessionFile);
  platform::rtl::StringList Sections;
  Ini.ReadSections(Sections);
  return Sections.IndexOf(Name) >= 0;
}

void TDBConvertCmdLineProcessor::WarnIfPasswordReadable(const std::string& Section) {
  struct stat St {};
  if (::stat(SessionFile.c_str(), &St) != 0 || (St.st_mode & (S_IRGRP | S_IROTH)) == 0) return;
  platform::rtl::IniFile Ini(SessionFile);
  const bool Database =
      Ini.ReadBool(Section, "SavePassword", false) && !Ini.ReadString(Section, "Password", "").empty();
  const bool Tunnel = Ini.ReadBool(Section, "UseSSH", false) &&
                      Ini.ReadBool(Section, "SSHSavePassword", false) &&
                      !Ini.ReadString(Section, "SSHPassword", "").empty();
  if (!Database && !Tunnel) return;
  Logger->Log(llWarn,
              "The session file " + SessionFile +
                  " holds a password and other users can read it: a stored password is recoverable by "
                  "anyone who reads the file (chmod 600 it)");
}

namespace {
// "a", "a and b", "a, b and c".
std::string JoinNames(const std::vector<std::string>& Names) {
  std::string Text;
  for (size_t I = 0; I < Names.size(); ++I)
    Text += (I == 0 ? "" : I + 1 == Names.size() ? " and " : ", ") + Names[I];
  return Text;
}
} // namespace

std::string TDBConvertCmdLineProcessor::LogonSourceText(ICmdLineDBSide& Side, const std::string& Section) {
  std::vector<std::string> Given, Kept;
  for (const auto& [Name, FromParams] : Side.LogonSettings(Params))
    (FromParams ? Given : Kept).push_back(Name);
  const std::string Ini = "[" + Section + "] of " + SessionFile;
  if (Section.empty()) return "Logon: " + JoinNames(Given) + " from the command line";
  if (Given.empty()) return "Logon: from " + Ini;
  if (Kept.empty()) return "Logon: " + JoinNames(Given) + " from the command line, in place of " + Ini;
  return "Logon: " + JoinNames(Kept) + " from " + Ini + "; " + JoinNames(Given) + " from the command line";
}

bool TDBConvertCmdLineProcessor::Logon() {
  if (!SourceSide && !DestSide) return true;
  try {
    // Whether the parameters give any logon setting of a side.
    auto ParamsGiveLogon = [&](ICmdLineDBSide& Side) {
      for (const auto& Setting : Side.LogonSettings(Params))
        if (Setting.second) return true;
      return false;
    };
    // A side logs on from its section when the session file has one, the parameters given
    // taking the place of its keys, else from the parameters alone.
    std::vector<std::string> Warned; // a section two sides log on from is warned of once
    auto LogonSide = [&](ICmdLineDBSide& Side, const std::string& Section) {
      if (!Section.empty()) {
        if (std::find(Warned.begin(), Warned.end(), Section) == Warned.end()) {
          WarnIfPasswordReadable(Section);
          Warned.push_back(Section);
        }
        Logger->Info(LogonSourceText(Side, Section));
        return Side.LogonViaIni(SessionFile, Section, Params);
      }
      Logger->Info(LogonSourceText(Side, ""));
      return Side.LogonViaCmd(Params);
    };
    if (SourceSide) {
      BeforeSourceLogon();
      std::string Section;
      if (HasSection("SourceDB"))
        Section = "SourceDB";
      else if (DestSide == SourceSide && HasSection("TargetDB"))
        Section = "TargetDB";
      if (Section.empty() && !ParamsGiveLogon(*SourceSide)) {
        Logger->Error("Can not logon Source DB, no cmd params, no ini values.");
        return false;
      }
      if (!LogonSide(*SourceSide, Section)) {
        // A logon that answers "not connected" without an error still must not pass unnoticed.
        Logger->Error("Can not logon Source DB.");
        return false;
      }
    }
    if (!DestSide) return true;
    BeforeDestLogon();
    const std::string Section = HasSection("TargetDB") ? "TargetDB" : "";
    if (Section.empty() && !ParamsGiveLogon(*DestSide)) {
      Logger->Error("Can not logon Target DB, no cmd params, no ini values.");
      return false;
    }
    const bool Ok = LogonSide(*DestSide, Section);
    if (!Ok) Logger->Error("Can not logon Target DB.");
    return Ok;
  } catch (const std::exception& E) {
    RethrowIfOutOfMemory(E);
    Logger->Error(E.what());
    return false;
  }
}

void TDBConvertCmdLineProcessor::RunWorkspace() {
  if (!FileExists(WorkspaceFile)) {
    Logger->Error("workspace file: " + WorkspaceFile + " not exists.");
    Failed = true;
    return;
  }
  Logger->Info(WorkspaceFile);
  const std::vector<std::string> Lines = SplitWorkspaceLines(platform::rtl::ReadFileText(WorkspaceFile));
  for (const auto& L : Lines) {
    if (PendingStopSignal()) break;
    // A blank line (an empty last line, a gap between groups) names no session.
    if (Trim(L).empty()) continue;
    SessionFile = L;
    RunSession();
  }
}

void TDBConvertCmdLineProcessor::RunSession() {
  if (!FileExists(SessionFile)) {
    Logger->Error("session file: " + SessionFile + " not exists.");
    Failed = true;
    return;
  }
  Logger->Info(SessionFile);
  if (!SessionObjectFactory || !SessionObjectFactory->IsSessionFile(SessionFile)) {
    Logger->Error("invalid session file: " + SessionFile);
    Failed = true;
    return;
  }
  // A session that cannot even be loaded is logged and does not keep the rest of a workspace
  // from running.
  try {
    // One stop for the whole session, from before it is loaded (loading reads the target table,
    // which another session may hold locked): the stop signals make it, and it ends a statement
    // that waits on either side's connection.
    TStopRequest Stop;
    TStopSignalTarget Signals(Stop);
    // Loading reads the source already (the table's columns from its first rows; a workbook that
    // cannot stream is read whole): the stop ends that reading too.
    TStopScope Scope(Stop);
    std::vector<TStopRequest::TRegistration> EndWaits;
    if (SourceSide) EndWaits.push_back(SourceSide->EndOnStop(Stop));
    if (DestSide && DestSide != SourceSide) EndWaits.push_back(DestSide->EndOnStop(Stop));
    TConvertSessionCmdHandler Handler(SessionObjectFactory);
    if (!Handler.Run(SessionFile, LogFile, &Stop)) Failed = true;
    if (!Handler.NothingRan) ++Ran;
  } catch (const std::exception& E) {
    RethrowIfOutOfMemory(E);
    if (const int Signal = PendingStopSignal()) {
      // The stop ended the loading (a statement that waited on a locked table): a stop, not a
      // failure of the session.
      TLog::GetGlobalLogger()->Debug(std::string("Stopped while the session was loaded: ") + E.what());
      Logger->Info("Stopped while the session was loaded: nothing was imported");
      Logger->Info(std::string("Stopped by ") + StopSignalName(Signal) +
                   " after 0 records, 0 rows can not convert.");
      ++Ran;
      return;
    }
    Logger->Error(E.what());
    // Loading reads the workbook already: a message of its reader may not say which file it is.
    try {
      for (const auto& F : ReadSessionDataFiles(SessionFile))
        if (F.Role == "source" && std::string(E.what()).find(F.Path) == std::string::npos)
          Logger->Error("Source file of the session: " + F.Path);
    } catch (const std::exception& Caught) {
      RethrowIfOutOfMemory(Caught);
      // Only a courtesy: the error itself is logged.
    }
    Failed = true;
  }
}

void TDBConvertCmdLineProcessor::RunSqlScript() {
  ICmdLineDBSide* Side = nullptr;
  if (SqlTarget == "source" || (SqlTarget != "dest" && SourceSide))
    Side = SourceSide;
  else
    Side = DestSide;
  if (!Side) {
    Logger->Error("can not execute sql file, check your parameter sql/source_sql/dest_sql.");
    Failed = true;
    return;
  }
  Logger->Info("start execute sql.");
  ++Ran;
  std::vector<platform::db::ScriptStatement> Statements;
  size_t Done = 0;
  try {
    // Cut as the SQL window cuts it, DELIMITER blocks whole.
    Statements = platform::db::SplitScriptStatements(platform::rtl::ReadFileText(SqlFile),
                                                     platform::db::MysqlSyntax());
    // The script may hold passwords: its name and size reach the log, never its text.
    Logger->Info("sql file: " + SqlFile + ", statements: " + std::to_string(Statements.size()));
    std::vector<std::string> Texts;
    Texts.reserve(Statements.size());
    for (const auto& S : Statements)
      Texts.push_back(S.Sql);
    TStopRequest Stop;
    TStopSignalTarget Signals(Stop);
    const bool EndedWhileItRan = Side->ExecuteScript(Texts, Done, Stop);
    // A stop the user asked for: where the script stands, so that the rest can be run. A
    // statement that the stop ended may have done part of its work: only a transactional table
    // undoes it.
    if (Done < Statements.size() && EndedWhileItRan)
      Logger->Info("Statement " + StatementAt(Statements, Done) +
                   " was stopped while it ran: a transactional table keeps none of its changes, another "
                   "kind may keep some" +
                   (Done + 1 < Statements.size() ? "; " + NotRunText(Statements, Done + 1) : std::string()) +
                   RanText(Done));
    else if (Done < Statements.size())
      Logger->Info("Stopped before statement " + StatementAt(Statements, Done) + ": " +
                   NotRunText(Statements, Done) + RanText(Done));
  } catch (const std::exception& E) {
    RethrowIfOutOfMemory(E);
    Logger->Error("exception: " + WithoutQuotedStatement(E.what()));
    // Which statements changed the database and which did not, so that the rest can be run.
    if (Done < Statements.size())
      Logger->Error("Statement " + StatementAt(Statements, Done) + " failed" +
                    (Done + 1 < Statements.size() ? ": " + NotRunText(Statements, Done + 1)
                                                  : std::string(", the last one")) +
                    RanText(Done));
    Failed = true;
  }
  Logger->Info("end execute sql.");
}

// ---------------------------------------------------------------- TConvertSessionCmdHandler

namespace {

// The keys of the session's own section that no option object of its kind reads or writes: a
// misspelt key would otherwise silently leave its setting at the default.
std::vector<std::string> UnknownSessionKeys(const std::string& FileName, TTaskSession& Session,
                                            TSessionKeyRecorder& ReadKeys, TSessionObjectFactory& Factory) {
  std::vector<std::string> Unknown;
  const std::string Section = DetectSessionSection(FileName);
  auto* Convert = dynamic_cast<TConvertSession*>(&Session);
  auto* ConvertFactory = dynamic_cast<TConvertSessionObjectFactory*>(&Factory);
  if (Section.empty() || !Convert || !ConvertFactory) return Unknown;
  {
    // A fresh session of the same kind says every key it would write; nothing is written.
    TSessionKeyRecorder Written;
    Written.NoWrites = true;
    auto Fresh = ConvertFactory->NewSessionByType(Convert->ConvertTypeOptions->Copy());
    Fresh->SaveModels(FileName);
    ReadKeys.Keys.insert(Written.Keys.begin(), Written.Keys.end());
  }
  platform::rtl::IniFile Ini(FileName);
  platform::rtl::StringList Keys;
  Ini.ReadSection(Section, Keys);
  for (int I = 0; I < Keys.Count(); ++I)
    if (!ReadKeys.Keys.count(platform::rtl::LowerCase(Keys[I]))) Unknown.push_back(Keys[I]);
  return Unknown;
}

} // namespace

bool TConvertSessionCmdHandler::Run(const std::string& SessionFileName, const std::string& LogFileName,
                                    TStopRequest* Stop) {
  NothingRan = true;
  std::unique_ptr<TTaskSession> Session;
  std::vector<std::string> Unknown;
  {
    TSessionKeyRecorder ReadKeys;
    Session = SessionObjectFactory->NewSession(SessionFileName);
    try {
      Unknown = UnknownSessionKeys(SessionFileName, *Session, ReadKeys, *SessionObjectFactory);
    } catch (const std::exception& E) {
      RethrowIfOutOfMemory(E);
      TLog::GetGlobalLogger()->Debug(std::string("Session keys not checked: ") + E.what());
    }
  }
  for (const auto& Key : Unknown)
    TLog::GetLogger("cmdline")->Log(llWarn,
                                    "Unknown key in session file " + SessionFileName + " ignored: " + Key);
  std::unique_ptr<TOutputer> Outputer = SessionObjectFactory->NewOutputer(SessionFileName, LogFileName);
  std::unique_ptr<TSessionExecutor> Executor = SessionObjectFactory->NewExecutor(SessionFileName);
  if (auto* Convert = dynamic_cast<TConvertSession*>(Session.get()))
    CurrentConvertTypeOptions = Convert->ConvertTypeOptions;
  if (auto* Log = dynamic_cast<TLogConvertOutputer*>(Outputer.get())) {
    Log->ProgressOnTerminal = ::isatty(STDERR_FILENO) == 1;
    Log->ProgressInLog = !Log->ProgressOnTerminal;
  }
  Executor->SetSession(Session.get());
  Executor->SetOutputer(Outputer.get());
  Executor->SetCommandLineMode(true);
  if (Stop) Executor->UseStopRequest(*Stop);
  const bool Ok = Executor->Execute();
  bool Clean = Ok && !Executor->HadFailures();
  NothingRan = Executor->NothingRan();
  if (const int Signal = PendingStopSignal()) {
    auto* Convert = dynamic_cast<TConvertSessionExecutor*>(Executor.get());
    std::string Counts;
    if (Convert)
      Counts = " after " + std::to_string(Convert->TotalConverted) + " records, " +
               std::to_string(Convert->ErrorRows) + " rows can not convert";
    Outputer->WriteMessage(std::string("Stopped by ") + StopSignalName(Signal) + Counts + ".");
    NothingRan = false;
  }
  CurrentConvertTypeOptions = nullptr;
  Executor.reset();
  Outputer.reset();
  Session.reset();
  return Clean;
}
