/*
 * Builds the edition the command-line tests run against. Failure settings are kept in
 * function-local statics shared by every writer the factory makes, and the factory makes only
 * memory-table destinations. Helpers make the ten-row table and a one-item session file, and a
 * database side records what it is asked to do. The statics live for the whole test program, so a
 * test that sets failing rows must clear them. They reach a writer only when PrepareDataWriter
 * runs, so they must be set before a run prepares its destination.
 */
#include "tests/session/support/CmdLineTestEdition.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "session/ConvertSession.h"

std::set<int>& FailingWriteRows() {
  static std::set<int> Rows;
  return Rows;
}

int& OutOfMemoryWriteRow() {
  static int Row = 0;
  return Row;
}

std::vector<TMemoryDataWriter*>& PreparedWriters() {
  static std::vector<TMemoryDataWriter*> Writers;
  return Writers;
}

// The base preparation runs first; then the shared failure settings are put on the writer, and its
// address is kept for checks after the run.
void TFailingDestOptions::PrepareDataWriter() {
  TMemoryDestOptions::PrepareDataWriter();
  MemoryWriter().FailWriteAtRows = FailingWriteRows();
  MemoryWriter().OutOfMemoryAtRow = OutOfMemoryWriteRow();
  PreparedWriters().push_back(&MemoryWriter());
}

std::unique_ptr<TDestOptions> TCmdLineTestFactory::NewDestOptions(const std::string& DestType) {
  // Any destination other than MemTable is raised as an unknown kind; the new options get their
  // writer before they are returned.
  if (DestType != "MemTable") RaiseKindError("NewDestOptions", DestType);
  auto Options = std::make_unique<TFailingDestOptions>();
  Options->CreateDataWriter();
  return Options;
}

void AddTenRowTable() {
  std::vector<std::vector<std::string>> Rows;
  for (int I = 1; I <= 10; ++I)
    Rows.push_back({std::to_string(I), std::string("n").append(std::to_string(I))});
  AddMemoryTable("ten", {"Id", "Name"}, Rows);
}

void WriteOneItemSession(const std::string& FileName, const std::string& Table, int ErrorsToAllow) {
  TCmdLineTestFactory Factory;
  Factory.AfterConstruction();
  auto S = Factory.NewSessionByType(TConvertTypeOptions::CreateFromConvertType("MemoryToMemTable"));
  // The casts hold only because MemoryToMemTable builds memory source and destination options.
  static_cast<TMemorySourceOptions&>(*S->SourceSetOptions->SourceOptions).MemorySource = Table;
  auto& Dest = static_cast<TMemoryDestOptions&>(*S->DestSetOptions->DestOptions);
  Dest.TableName = "target";
  Dest.FieldNames = {"Id", "Name"};
  S->MiscOptions->ErrorsToAllow = ErrorsToAllow;
  S->SaveToFile(FileName);
}

bool TFakeDBSide::LogonViaCmd(const TNameValueList&) {
  Calls.push_back("cmd");
  if (!LogonError.empty()) throw Exception(LogonError);
  return LogonResult;
}

std::vector<std::pair<std::string, bool>> TFakeDBSide::LogonSettings(const TNameValueList& Params) {
  std::vector<std::pair<std::string, bool>> Out;
  for (const char* Name : {"server", "port", "database", "user", "password"}) {
    // The user setting is looked up as username, so mysql_username or username marks user as
    // given.
    const std::string Short = std::string(Name) == "user" ? "username" : Name;
    Out.emplace_back(Name, !Params.Values("mysql_" + Short).empty() || !Params.Values(Short).empty());
  }
  return Out;
}

bool TFakeDBSide::LogonViaIni(const std::string& FileName, const std::string& Section,
                              const TNameValueList& Params) {
  std::string Over;
  for (const auto& [Name, Given] : LogonSettings(Params))
    if (Given) Over += (Over.empty() ? " over " : ",") + Name;
  Calls.push_back("ini:" + FileName + ":" + Section + Over);
  if (!LogonError.empty()) throw Exception(LogonError);
  return LogonResult;
}

bool TFakeDBSide::ExecuteScript(const std::vector<std::string>& Script, size_t& Done, TStopRequest&) {
  Calls.push_back("script");
  // When the script fails, Done stops at the failing statement's index, so only the statements
  // before it are recorded; otherwise Done ends at the script's size.
  for (Done = 0; Done < Script.size(); ++Done) {
    if (!ScriptError.empty() && Done == FailAt) throw Exception(ScriptError);
    Statements.push_back(Script[Done]);
  }
  return false;
}
