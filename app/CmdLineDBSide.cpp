#include "app/CmdLineDBSide.h"

#include "app/App.h"
#include "app/DBConvertApp.h"
#include "database/DBLogon.h"
#include "database/DBLogonOption.h"
#include "database/DBObjectFactory.h"
#include "database/StatementCanceller.h"
#include "platform/db/DBError.h"
#include "platform/db/Script.h"
#include "platform/rtl/Exception.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/StopSignal.h"

#include <csignal>

bool TCmdLineDBSide::LogonViaCmd(const TNameValueList& Params) {
  TDBLogon* Logon = Factory->GetLogon();
  if (!Logon)
    throw Exception("Can not via cmd login database " + Factory->GetDBType() + ": no logon in this build");
  return Logon->LogonViaCmd(Params);
}

bool TCmdLineDBSide::LogonViaIni(const std::string& FileName, const std::string& Section,
                                 const TNameValueList& Params) {
  TDBLogon* Logon = Factory->GetLogon();
  if (!Logon)
    throw Exception("Can not via ini login database " + Factory->GetDBType() + ": no logon in this build");
  return Logon->LogonViaIni(FileName, Section, &Params);
}

std::vector<std::pair<std::string, bool>> TCmdLineDBSide::LogonSettings(const TNameValueList& Params) {
  TDBLogon* Logon = Factory->GetLogon();
  TDBLogonOption* Option = Logon ? Logon->GetLogonOption() : nullptr;
  return Option ? Option->CmdLineSettings(Params) : std::vector<std::pair<std::string, bool>>{};
}

bool TCmdLineDBSide::ExecuteScript(const std::vector<std::string>& Statements, size_t& Done,
                                   TStopRequest& Stop) {
  // Straight to the script runner: the text may hold passwords and must not reach any log.
  TUniScript Script(Factory->GetConnection());
  const TStopRequest::TRegistration EndWait = EndOnStop(Stop);
  for (Done = 0; Done < Statements.size(); ++Done) {
    if (Stop.Requested()) return false;
    try {
      Script.ExecuteOne(Statements[Done]);
    } catch (const std::exception& E) {
      // The stop ended the statement (killed on the server, or its connection shut when the
      // server could not be asked): the run ends as stopped, not failed, and says that this
      // statement may have done part of its work.
      if (Stop.Requested() && (IsStatementEnded(E) || IsConnectionLost(E))) return true;
      throw;
    }
  }
  return false;
}

TStopRequest::TRegistration TCmdLineDBSide::EndOnStop(TStopRequest& Stop) {
  TUniConnection* Connection = Factory->GetConnection();
  if (!Connection || !Connection->Connected()) return {};
  return TStatementCanceller::EndOnStop(Stop, *Connection);
}

int RunDBConvertCmdLine(TDBConvertApp& App) {
  std::unique_ptr<TCmdLineDBSide> Source, Dest;
  if (App.SourceDBObjectFactory) Source = std::make_unique<TCmdLineDBSide>(App.SourceDBObjectFactory);
  if (App.DestDBObjectFactory) {
    if (App.DestDBObjectFactory == App.SourceDBObjectFactory)
      Dest.reset();
    else
      Dest = std::make_unique<TCmdLineDBSide>(App.DestDBObjectFactory);
  }
  ICmdLineDBSide* DestSide = Dest ? Dest.get() : (App.DestDBObjectFactory ? Source.get() : nullptr);
  TDBConvertCmdLineProcessor Processor(GetCommandLineParams(), App.SessionObjectFactory, Source.get(),
                                       DestSide);
  // Ctrl+C or a scheduler's SIGTERM stops the run at its next row instead of killing it mid-batch.
  InstallStopSignals();
  // A file that reaches the size limit fails its write (the log, a SQL file, a bad-row file),
  // which the run reports, instead of killing the run in the middle of a batch.
  std::signal(SIGXFSZ, SIG_IGN);
  Processor.Run();
  return Processor.ExitCode;
}
