#include "app/App.h"
#include "app/AppHooks.h"
#include "app/CmdLineDBSide.h"
#include "app/DBConvertObjectFactory.h"
#include "app/DataApp.h"
#include "core/AppSettings.h"
#include "database/DBImportSettings.h"
#include "database/DBLogon.h"
#include "database/DBLogonFactory.h"
#include "database/DBLogonOption.h"
#include "database/DBObjectFactory.h"
#include "database/StructDateFormatParser.h"
#include "database/TableDestDataViewer.h"
#include "database/TableDestOptions.h"
#include "platform/db/Connection.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "session/BatchFileCreator.h"
#include "session/IDateFormatParser.h"
#include "session/RowvaneSessionObjectFactory.h"
#include "session/SessionManager.h"
#include "source/BadFileCreator.h"
#include "source/ExcelSourceOptions.h"
#include "source/FolderChoiceOptions.h"
#include "ui/BackgroundWork.h"
#include "ui/ConvertWizard.h"
#include "ui/ExceptionReportDlg.h"
#include "ui/LoadOptionDlg.h"
#include "ui/MainForm.h"
#include "ui/WizardPageFactory.h"

#include <QApplication>

#include <algorithm>
#include <cstdint>

// Where the session layer, the database side and the windows are connected to the application
// object.
void InstallAppHooks() {
  TAppHooks& h = AppHooks();

  h.NewRowvaneSessionObjectFactory = []() -> TConvertSessionObjectFactory* {
    return NewSessionObjectFactory<TRowvaneSessionObjectFactory>().release();
  };
  h.FreeSessionObjectFactory = [](TConvertSessionObjectFactory* f) {
    if (CurrentSessionObjectFactory == f) CurrentSessionObjectFactory = nullptr;
    delete f;
  };
  h.SetCurrentSessionObjectFactory = [](TConvertSessionObjectFactory* f) { CurrentSessionObjectFactory = f; };
  // The workbook source ("Excel"); a URL source is fetched again on the command line only.
  RegisterExcelSourceOptions();
  // The folder of workbooks that an N-to-1 session (".xln") imports.
  RegisterFolderChoiceOptions();
  TFileSourceOptions::IsGUIMode = [] { return TApp::IsGUIMode(); };
  // The table destination ("Table") writes through the destination side's database writer.
  RegisterTableDestOptions();
  RegisterTableDestDataViewer();
  TTableDestOptions::SetDBWriterMaker([]() -> std::unique_ptr<TUniDBWriter> {
    if (!DestConvertObjectFactory) return nullptr;
    return std::unique_ptr<TUniDBWriter>(DestConvertObjectFactory->CreateDBWriter());
  });

  // Batch files store the logons of the time the dialog opens, read from the application.
  h.NewLogonBatchFileCreator = []() -> TBatchFileCreator* {
    return new TLogonBatchFileCreator([] { return TDataApp::GetInstance()->GetSourceLogonOption(); },
                                      [] { return TDataApp::GetInstance()->GetDestLogonOption(); });
  };
  h.FreeBatchFileCreator = [](TBatchFileCreator* c) { delete c; };
  h.NewSessionManager = [](TBatchFileCreator* creator) {
    auto* manager = new TSessionManager();
    manager->BatchFileCreator = creator;
    CurrentSessionManager = manager;
    return manager;
  };
  h.FreeSessionManager = [](TSessionManager* m) { delete m; };

  h.NewDBObjectFactory = [](const std::string& dbType) { return new TDBObjectFactory(dbType); };
  h.DBObjectFactoryLogonOption = [](TDBObjectFactory* f) -> TLogonOption* {
    TDBLogon* logon = f->GetLogon();
    return logon ? logon->GetLogonOption() : nullptr;
  };
  h.FreeDBObjectFactory = [](TDBObjectFactory* f) { delete f; };
  h.DBObjectFactoryConnection = [](TDBObjectFactory* f) { return f->GetConnection(); };
  h.ConnectedServerVersion = [](TDBObjectFactory* f) -> std::string {
    TUniConnection* c = f->GetConnection();
    if (!c || !c->Connected()) return std::string();
    try {
      return c->GetServerVersion();
    } catch (const Exception&) {
      return std::string();
    }
  };
  h.PublishDBObjectFactories = [](TDBObjectFactory* source, TDBObjectFactory* dest) {
    SourceDBObjectFactory = source;
    DestDBObjectFactory = dest;
  };

  SetBadFileCreatorCreator([] { return std::make_unique<TBadFileCreator>(); });

  h.RunCmdLineProcessor = [](TDBConvertApp& app) { return RunDBConvertCmdLine(app); };
  // An import on its worker thread reports its errors through the window thread. The report
  // carries the application's system facts, the versions of the servers logged on to included.
  h.ShowExceptionReport = [](const std::string& message) {
    RunOnWindowThread([&] {
      ShowExceptionReport(message, AppInstance ? AppInstance->GetSystemInfo() : GetPlatformName());
    });
  };
  // The main window's import commands open the wizards and their pages.
  RegisterWizardPages();
  TConvertWizardFactory::InstallMainFormHooks();
  // The Options menu's import settings.
  MainFormHooks().ShowLoadOptionDlg = [](QWidget* owner) { TLoadOptionDlg::Show(owner); };
  h.NewLoadOptionDlg = [] { return new TLoadOptionDlg(QApplication::activeWindow()); };

  // Table structures detect and translate dates with the parser of their database kind.
  SetDateFormatParserCreator([](const std::string& dbType) -> std::unique_ptr<IDateFormatParser> {
    return std::make_unique<TStructDateFormatParser>(TDBConvertObjectFactory::CreateDateFormatParser(dbType));
  });

  // The import settings of config.ini, once per process before any load.
  try {
    TDBImportSettings::Load();
  } catch (const std::exception&) {
  }

  TDBReadSettings::Load();

  // How long a connection waits for its server before the run fails instead of hanging (a
  // network that drops everything): conf.ini [App] ServerTimeout, seconds, 0 for no limit.
  int ServerTimeout = 600;
  try {
    const std::string Text = platform::rtl::Trim(ReadAppSetting("ServerTimeout"));
    int64_t Value = 0;
    if (!Text.empty() && platform::rtl::TryStrToInt64(Text, Value) && Value >= 0)
      ServerTimeout = static_cast<int>(std::min<int64_t>(Value, 7 * 24 * 3600));
  } catch (const std::exception&) {
  }
  platform::db::SetServerTimeout(ServerTimeout, "ServerTimeout in conf.ini [App]");
}
