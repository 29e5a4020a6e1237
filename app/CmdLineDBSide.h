#pragma once
// One database side of the application as the command-line run uses it: the logon of its
// factory and a script runner on the factory's connection. A factory without a logon (the
// logon makers not registered) fails every logon with the logon's own message texts.
#include "session/CmdLineProcessor.h"

#include <string>

class TDBObjectFactory;

class TCmdLineDBSide : public ICmdLineDBSide {
public:
  explicit TCmdLineDBSide(TDBObjectFactory* AFactory) : Factory(AFactory) {}
  TDBObjectFactory* Factory; // not owned

  bool LogonViaCmd(const TNameValueList& Params) override;
  bool LogonViaIni(const std::string& FileName, const std::string& Section,
                   const TNameValueList& Params) override;
  std::vector<std::pair<std::string, bool>> LogonSettings(const TNameValueList& Params) override;
  bool ExecuteScript(const std::vector<std::string>& Statements, size_t& Done, TStopRequest& Stop) override;
  TStopRequest::TRegistration EndOnStop(TStopRequest& Stop) override;
};

// Runs the command-line processor for the application's factories; returns the exit code.
class TDBConvertApp;
int RunDBConvertCmdLine(TDBConvertApp& App);
