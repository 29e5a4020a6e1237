#pragma once
// The test edition as the command-line run sees it: a factory whose destinations fail to
// write chosen rows, a ten-row table, and a database side that records its logons and scripts.
#include "session/CmdLineProcessor.h"
#include "tests/session/support/MemoryOptions.h"
#include "tests/session/support/TestSessionObjectFactory.h"

#include <set>
#include <string>
#include <vector>

// Rows (1-based, as given to Write) at which every destination made by the factory fails.
std::set<int>& FailingWriteRows();
// The row (1-based, as given to Write) at which every destination made by the factory runs out
// of memory (0: none).
int& OutOfMemoryWriteRow();
// Every destination writer the factory prepared, in order (for checks after a run).
std::vector<TMemoryDataWriter*>& PreparedWriters();

class TFailingDestOptions : public TMemoryDestOptions {
public:
  void PrepareDataWriter() override;
};

class TCmdLineTestFactory : public TTestSessionObjectFactory {
public:
  std::unique_ptr<TDestOptions> NewDestOptions(const std::string& DestType) override;
};

// The table "ten": columns Id and Name, rows 1..10 ("n1".."n10").
void AddTenRowTable();

// Writes a one-item session file that reads the memory table into "target".
void WriteOneItemSession(const std::string& FileName, const std::string& Table, int ErrorsToAllow);

class TFakeDBSide : public ICmdLineDBSide {
public:
  bool LogonResult = true;
  std::string LogonError; // raised by a logon when not empty
  // "cmd", "ini:<file>:<section>" (with " over <names>" for the settings the parameters give),
  // "script"
  std::vector<std::string> Calls;
  std::string ScriptError;             // raised by ExecuteScript when not empty
  size_t FailAt = 0;                   // the statement (from 0) that raises ScriptError
  std::vector<std::string> Statements; // every statement run
  bool LogonViaCmd(const TNameValueList& Params) override;
  bool LogonViaIni(const std::string& FileName, const std::string& Section,
                   const TNameValueList& Params) override;
  // server, port, database, user, password: by mysql_<name> or <name> (user: username).
  std::vector<std::pair<std::string, bool>> LogonSettings(const TNameValueList& Params) override;
  bool ExecuteScript(const std::vector<std::string>& Statements, size_t& Done, TStopRequest& Stop) override;
};
