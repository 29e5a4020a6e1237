/*
 * Tests the chain of application levels up to TTabulon: each GetInstance without an object,
 * building and releasing through the hook table, name and system text, the command-line and window
 * runs, and exception reporting. AppHooks() is one global table and AppInstance the one global
 * object, so every test sets its hooks before GetInstance, and TearDown destroys any object left
 * and restores default hooks. TempConfig and TProcessArgs are created first because construction
 * reads the configuration and the process arguments. The recording hooks append a label to calls,
 * so a test can compare the exact order of creation and release.
 */
#include "app/AppHooks.h"
#include "app/Tabulon.h"
#include "core/DebugHelper.h"
#include "core/ExceptionStat.h"
#include "core/Log.h"
#include "database/DBObjectFactory.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "session/BatchFileCreator.h"
#include "session/BatchOptions.h"
#include "session/RowvaneSessionObjectFactory.h"
#include "session/SessionManager.h"
#include "session/TableStruct.h"
#include "tests/app/support/ProcessArgs.h"
#include "tests/core/TempConfig.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

using platform::rtl::FileExists;
using platform::rtl::ReadFileText;

namespace {

// Stand-ins for objects of other layers: the application only passes their addresses on.
int fakeFactory, fakeConnection, fakeSessionFactory, fakeManager, fakeCreator;
// The recording hooks return these two addresses, so tests compare factory and connection pointers
// against them.
auto* const kFactory = reinterpret_cast<TDBObjectFactory*>(&fakeFactory);
auto* const kConnection = reinterpret_cast<TUniConnection*>(&fakeConnection);

class AppTest : public testing::Test {
protected:
  // Destroy runs before the hooks are reset because releasing goes through the hooks; the
  // recording ones still push into calls, which lives as long as the fixture.
  void TearDown() override {
    if (AppInstance) static_cast<TConvertApp*>(AppInstance)->Destroy();
    AppHooks() = TAppHooks{};
  }
  // Hooks that record the order of construction and release.
  std::vector<std::string> calls;
  // Creator hooks return fixed addresses and each hook appends one label, so the sequence in calls
  // shows which objects were built and in what order.
  void InstallRecordingHooks() {
    auto& h = AppHooks();
    h.NewRowvaneSessionObjectFactory = [this] {
      calls.push_back("new session factory");
      return reinterpret_cast<TConvertSessionObjectFactory*>(&fakeSessionFactory);
    };
    h.FreeSessionObjectFactory = [this](TConvertSessionObjectFactory*) {
      calls.push_back("free session factory");
    };
    h.SetCurrentSessionObjectFactory = [this](TConvertSessionObjectFactory* f) {
      // The label tells a null factory from a set one, so a call that clears the current factory
      // is visible in calls.
      calls.push_back(f ? "current session factory" : "no current session factory");
    };
    h.NewDBObjectFactory = [this](const std::string& type) {
      calls.push_back("new db factory " + type);
      return kFactory;
    };
    h.FreeDBObjectFactory = [this](TDBObjectFactory*) { calls.push_back("free db factory"); };
    // Not recorded; it only supplies kConnection so a test can check that the destination convert
    // factory is bound to it.
    h.DBObjectFactoryConnection = [](TDBObjectFactory*) { return kConnection; };
    // Encodes which side is set: publishing (nullptr, kFactory) records "publish -,dest", and
    // clearing both records "publish -,-".
    h.PublishDBObjectFactories = [this](TDBObjectFactory* s, TDBObjectFactory* d) {
      calls.push_back(std::string("publish ") + (s ? "source" : "-") + "," + (d ? "dest" : "-"));
    };
    h.NewLogonBatchFileCreator = [this] {
      calls.push_back("new batch creator");
      return reinterpret_cast<TBatchFileCreator*>(&fakeCreator);
    };
    h.FreeBatchFileCreator = [this](TBatchFileCreator*) { calls.push_back("free batch creator"); };
    h.NewSessionManager = [this](TBatchFileCreator* c) {
      calls.push_back(c ? "new session manager with creator" : "new session manager");
      return reinterpret_cast<TSessionManager*>(&fakeManager);
    };
    h.FreeSessionManager = [this](TSessionManager*) { calls.push_back("free session manager"); };
  }
};

// Gives tests the protected steps of a window run.
class TTestTabulon : public TTabulon {
public:
  using TApp::DoneLogging;
  using TApp::InitLogging;
  using TConvertApp::Construct;
};

// Every level's GetInstance throws Exception naming that level while no object exists; ADD_FAILURE
// catches a level that returns instead.
TEST_F(AppTest, GetInstanceWithoutObjectNamesTheLevel) {
  struct Case {
    TApp* (*get)();
    const char* text;
  } cases[] = {{[] { return TApp::GetInstance(); }, "TApp not create."},
               {[]() -> TApp* { return TDataApp::GetInstance(); }, "TDataApp not create."},
               {[]() -> TApp* { return TConvertApp::GetInstance(); }, "TConvertApp not create."},
               {[]() -> TApp* { return TDBConvertApp::GetInstance(); }, "TDBConvertApp not create."}};
  for (const auto& c : cases) {
    try {
      c.get();
      ADD_FAILURE() << "no exception for " << c.text;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  // Without a window run the application is not in GUI mode.
  EXPECT_FALSE(TApp::IsGUIMode());
}

// Traces one build: only the destination side gets a database factory (type MySQL), the source
// stays null, and the session manager receives the batch creator made just before it.
TEST_F(AppTest, BuildsOnceInTheSpecifiedOrderAndReleasesInReverse) {
  TempConfig tmp;
  TProcessArgs args({"/opt/tabulon/bin/tabulon"});
  InstallRecordingHooks();
  TTabulon* app = TTabulon::GetInstance();
  EXPECT_EQ(calls, (std::vector<std::string>{"new session factory", "new db factory MySQL", "publish -,dest",
                                             "current session factory", "new batch creator",
                                             "new session manager with creator"}));
  // Repeated and lower-level GetInstance calls return the same object rather than building a
  // second one.
  EXPECT_EQ(TTabulon::GetInstance(), app);
  EXPECT_EQ(AppInstance, app);
  EXPECT_EQ(TDBConvertApp::GetInstance(), app);
  // The name comes from the last part of the executable path, here "/opt/tabulon/bin/tabulon"
  // gives "tabulon".
  EXPECT_EQ(app->AppName, "tabulon");
  EXPECT_EQ(app->GetSourceDBType(), "");
  EXPECT_EQ(app->GetDestDBType(), "MySQL");
  EXPECT_EQ(app->SourceDBObjectFactory, nullptr);
  EXPECT_EQ(app->DestDBObjectFactory, kFactory);
  ASSERT_NE(SourceConvertObjectFactory, nullptr);
  // A source convert factory exists even with no source database, but with no connection.
  EXPECT_EQ(SourceConvertObjectFactory->Connection, nullptr) << "no source database: unbound";
  EXPECT_EQ(DestConvertObjectFactory->Connection, kConnection);
  EXPECT_FALSE(DateTimeAsISOText);

  // A second object throws EAbort during construction and leaves the registered instance as it
  // was.
  EXPECT_THROW(new TTestTabulon(), EAbort) << "a second application object aborts silently";
  EXPECT_EQ(AppInstance, app) << "the first one is untouched";

  calls.clear();
  app->Destroy();
  // Release order: session factory first, then the factories are unpublished before the database
  // factory is freed, and the session manager goes before the batch creator it holds.
  EXPECT_EQ(calls, (std::vector<std::string>{"free session factory", "publish -,-", "free db factory",
                                             "free session manager", "free batch creator"}));
  EXPECT_EQ(AppInstance, nullptr);
  EXPECT_EQ(SourceConvertObjectFactory, nullptr);
}

// With the real hooks, the globals point at the application's own session factory and manager, and
// Destroy clears them again.
TEST_F(AppTest, InstalledLayersArePublishedAndReleased) {
  TempConfig tmp;
  TProcessArgs args({"tabulon"});
  InstallAppHooks();
  TTabulon* app = TTabulon::GetInstance();
  EXPECT_NE(dynamic_cast<TRowvaneSessionObjectFactory*>(CurrentSessionObjectFactory), nullptr);
  EXPECT_EQ(CurrentSessionObjectFactory, app->SessionObjectFactory);
  EXPECT_EQ(CurrentSessionManager, app->SessionManager);
  ASSERT_NE(dynamic_cast<TLogonBatchFileCreator*>(app->BatchFileCreator), nullptr);
  EXPECT_EQ(app->SessionManager->BatchFileCreator, app->BatchFileCreator);
  {
    // The batch file stores the destination logon of the application (there is no source side).
    auto dialog = app->BatchFileCreator->CreateDialog();
    // The dialog's options must be logon batch options keyed "session" that hold only the
    // destination logon of the application.
    auto* batchDialog = dynamic_cast<TBatchFileCreateDlg*>(dialog.get());
    ASSERT_NE(batchDialog, nullptr);
    auto* options = dynamic_cast<TLogonBatchOptions*>(&batchDialog->GetOptions());
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->Key, "session");
    EXPECT_EQ(options->SourceLogon, nullptr);
    EXPECT_NE(options->TargetLogon, nullptr);
    EXPECT_EQ(options->TargetLogon, app->GetDestLogonOption());
  }
  EXPECT_EQ(::SourceDBObjectFactory, nullptr);
  ASSERT_NE(::DestDBObjectFactory, nullptr);
  EXPECT_EQ(::DestDBObjectFactory->GetDBType(), "MySQL");
  EXPECT_EQ(::DestConvertObjectFactory->Connection, ::DestDBObjectFactory->GetConnection());
  EXPECT_EQ(app->GetDestDBInfo(), "") << "not connected";
  // The table structure gets its date parser through the creator the application installs: for
  // MySQL it detects "%Y-%m-%d %H:%i:%s" from the two sample dates.
  TTableStruct table;
  table.SetDBType("MySQL");
  const TSampleRows rows{{"2020-01-31 13:45:00"}, {"1999-12-01 00:00:05"}};
  EXPECT_EQ(table.DateFormatParser->DetectColumnDBFormat(rows, 0), "%Y-%m-%d %H:%i:%s")
      << "the table structure detects dates through the factory's MySQL parser";
  app->Destroy();
  EXPECT_EQ(CurrentSessionObjectFactory, nullptr);
  EXPECT_EQ(CurrentSessionManager, nullptr);
  EXPECT_EQ(::DestDBObjectFactory, nullptr);
  // Clears the global parser creator so later tests start without it.
  SetDateFormatParserCreator({});
}

// Examples: "C:/x/Tabulon.exe" gives "Tabulon", "TABULON.EXE" is kept whole because the suffix
// match is case-sensitive, "a.exe.exe" loses one ".exe", and "" stays "".
TEST_F(AppTest, ApplicationNameIsTheExecutableNameWithoutExe) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {{"/usr/bin/tabulon", "tabulon"},  {"C:/x/Tabulon.exe", "Tabulon"},
               {"TABULON.EXE", "TABULON.EXE"},   {"a.exe.exe", "a.exe"},
               {"./my.executable", "mycutable"}, {"", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(MakeAppName(c.path), c.name) << c.path;
}

TEST_F(AppTest, SystemInformationNamesConnectedServers) {
  TempConfig tmp;
  TProcessArgs args({"tabulon"});
  InstallRecordingHooks();
  TTabulon* app = TTabulon::GetInstance();
  // With no server version the text is just the platform part and the destination info is empty.
  EXPECT_EQ(app->GetSystemInfo(), "Linux64");
  EXPECT_EQ(app->GetDestDBInfo(), "");
  // The hook is set after construction, so the version is read on each call; it adds a "Dest DB
  // Version" line and fills the destination info with type and version.
  AppHooks().ConnectedServerVersion = [](TDBObjectFactory*) { return std::string("10.11.6-MariaDB"); };
  EXPECT_EQ(app->GetSystemInfo(), "Linux64\r\nDest DB Version: 10.11.6-MariaDB");
  EXPECT_EQ(app->GetDestDBInfo(), "DB Type: MySQL\r\nVersion: 10.11.6-MariaDB");
  EXPECT_EQ(app->GetSourceDBInfo(), "");
  EXPECT_EQ(app->GetSourceLogonOption(), nullptr);
}

// " LogFile = ignored" does not set the log file, since the expected error appears in the file
// named by the lowercase logfile= argument.
TEST_F(AppTest, CommandLineRunOpensNoWindowAndMapsTheOutcomeToTheExitCode) {
  TempConfig tmp;
  std::string log = tmp.Scratch() + "run.log";
  TProcessArgs args(
      {"tabulon", "session=" + tmp.Scratch() + "missing.xlf", " LogFile = ignored", "logfile=" + log});
  TDebugHelper::Clear();
  // Counted before the run so the test can check that the run removes every appender it added.
  int globalAppenders = TLog::GetGlobalLogger()->AppenderCount();

  testing::internal::CaptureStderr();
  // With no RunCmdLineProcessor hook nothing runs: exit code 2, a note on stderr, an error in the
  // run log and no exception.log.
  EXPECT_EQ(TTabulon::GetInstance()->Run(), 2) << "no command-line processor: nothing could run";
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("nothing was run"), std::string::npos);
  EXPECT_EQ(AppInstance, nullptr) << "Run releases the application object";
  EXPECT_NE(TDebugHelper::GetLogText().find("\t[debug]\tStart tabulon\n"), std::string::npos);
  EXPECT_NE(ReadFileText(log).find("] [error]\tThe command-line run is not available"), std::string::npos);
  EXPECT_FALSE(FileExists(tmp.ConfigDir() + "exception.log")) << "no exception log in a command-line run";
  EXPECT_EQ(TLog::GetGlobalLogger()->AppenderCount(), globalAppenders);
  EXPECT_EQ(TLog::GetLogger("cmdline")->AppenderCount(), 0);

  // The processor's result becomes the exit code; an exception gives 3 and its message goes only
  // to the debug log.
  struct Case {
    std::function<int(TDBConvertApp&)> processor;
    int code;
  } cases[] = {{[](TDBConvertApp&) { return 0; }, 0},
               {[](TDBConvertApp&) { return 1; }, 1},
               {[](TDBConvertApp&) -> int { throw std::runtime_error("Unexpected end of file"); }, 3}};
  for (const auto& c : cases) {
    AppHooks().RunCmdLineProcessor = c.processor;
    TDebugHelper::Clear();
    // GetInstance is called anew each time because Run releases the object.
    EXPECT_EQ(TTabulon::GetInstance()->Run(), c.code);
    EXPECT_EQ(AppInstance, nullptr);
    if (c.code == 3) {
      EXPECT_NE(TDebugHelper::GetLogText().find("\t[debug]\tUnexpected end of file\n"), std::string::npos)
          << "the exception goes to the debug log only";
    }
  }
}

TEST_F(AppTest, WindowRunStartsAndEndsCleanly) {
  TempConfig tmp;
  TProcessArgs args({"tabulon"});
  ::setenv("TABULON_QUIT_AFTER_START", "1", 1);
  int globalAppenders = TLog::GetGlobalLogger()->AppenderCount();
  EXPECT_EQ(TTabulon::GetInstance()->Run(), 0);
  ::unsetenv("TABULON_QUIT_AFTER_START");
  EXPECT_EQ(AppInstance, nullptr);
  // The window run's exception and error logs are removed again, leaving the same appender count
  // and no error log.
  EXPECT_EQ(TLog::GetGlobalLogger()->AppenderCount(), globalAppenders)
      << "exception log and error log released";
  EXPECT_EQ(TExceptionStat::ErrorLog(), nullptr);
  // Leaves the platform application name as "tabulon" for the tests after.
  platform::rtl::SetApplicationName("tabulon");
}

TEST_F(AppTest, HandleExceptionLogsReportsAndClearsTheErrorStatistics) {
  TempConfig tmp;
  TProcessArgs args({"tabulon"});
  std::vector<std::string> reports;
  AppHooks().ShowExceptionReport = [&](const std::string& m) { reports.push_back(m); };
  // Built with new and Construct instead of GetInstance so the test can drive GUIMode and logging
  // itself.
  auto* app = new TTestTabulon();
  app->Construct();
  // Before GUIMode and InitLogging an exception is neither reported nor written to exception.log,
  // as the check on that file shows.
  app->HandleException("before the windows");
  EXPECT_TRUE(reports.empty()) << "no report outside a window run";
  app->GUIMode = true;
  app->InitLogging();
  app->HandleException("Cannot open file \"a.xlsx\"");
  EXPECT_EQ(reports, (std::vector<std::string>{"Cannot open file \"a.xlsx\""}));
  // Reporting an exception clears the error statistics, so ReportIfErrors does not show it a
  // second time.
  EXPECT_FALSE(TExceptionStat::HasErrors()) << "a reported exception is not reported again";
  TLog::GetGlobalLogger()->Error("Row 7: bad date");
  // One logged error is enough for ReportIfErrors to report its text through the same hook.
  TExceptionStat::ReportIfErrors("Import finished with errors");
  EXPECT_EQ(reports.back(), "Import finished with errors")
      << "the error statistics report through the dialog";
  std::string log = ReadFileText(tmp.ConfigDir() + "exception.log");
  EXPECT_NE(log.find("] [error]\tCannot open file \"a.xlsx\"\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("before the windows"), std::string::npos);
  // Logging is shut down before Destroy, the reverse of InitLogging then HandleException.
  app->DoneLogging();
  app->Destroy();
}

} // namespace
