/*
 * Builds the main window and runs its commands. The constructor makes every action, menu, tool
 * button and panel, then the helper objects: the dialog factory, the database facade, the tab
 * manager and the tree view. Nearly every command handler is reached through Guarded, so a command
 * whose key is already running does not start again while an event loop runs inside long work. The
 * first activation logs on and runs the chosen start task. Closing waits: running work is asked to
 * stop, open dialogs are closed, and a 50 ms timer retries TryToEnd until the window may go.
 */
#include "ui/MainForm.h"

#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "database/DBObjectFactory.h"
#include "platform/rtl/FileUtils.h"
#include "session/BatchFileCreator.h"
#include "session/ConvertTypeOptions.h"
#include "session/SessionManager.h"
#include "ui/DBConvertFormManager.h"
#include "ui/DBFacade.h"
#include "ui/DBInfoDlg.h"
#include "ui/DBObjectView.h"
#include "ui/DialogFactory.h"
#include "ui/LogViewerForm.h"
#include "ui/NotifyUpdateDlg.h"
#include "ui/RunningWork.h"
#include "ui/SchemaChange.h"
#include "ui/SelectSourceFileTypeDlg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Used as the window title, in the About caption, and in the text of the close confirmation.
const char* const kProductName = "Tabulon";
}

// A function-local static, so the hooks exist on first use from any file. An empty member makes
// its command report that it is not available. ShowLoadOptionDlg is read once in the constructor,
// so it must be set before the window is built.
TMainFormHooks& MainFormHooks() {
  static TMainFormHooks hooks;
  return hooks;
}

// Called both while the window is built, for the visibility of Scheduled Tasks, and again each
// time that command runs.
std::string TMainForm::SchedulerProgram() {
  return ReadAppSetting("SchedulerProgram");
}

// The guard key is the caption after tr. A menu command and a RunTask call with the same English
// text share one key only while tr returns the caption as written, for example "Open 1 To 1
// Session".
QAction* TMainForm::NewAction(const QString& caption, const QString& hint, void (TMainForm::*handler)(),
                              QStyle::StandardPixmap icon) {
  auto* action = new QAction(caption, this);
  if (!hint.isEmpty()) {
    action->setToolTip(hint);
    action->setStatusTip(hint);
  }
  // StandardPixmap(-1), the default argument, means no icon.
  if (icon != QStyle::StandardPixmap(-1)) action->setIcon(style()->standardIcon(icon));
  if (handler) {
    // The caption is captured as a QString and turned into the key again on each trigger. A null
    // handler gives an action that does nothing when triggered.
    const QString key = caption;
    connect(action, &QAction::triggered, this,
            [this, key, handler] { Guarded(key.toStdString().c_str(), handler); });
  }
  return action;
}

void TMainForm::Guarded(const char* key, void (TMainForm::*handler)()) {
  // The scope stays alive until the handler returns, nested event loops included, so a second
  // trigger of the same key is refused all that time.
  TRunningWork::TScope scope = TRunningWork::TryStart(key);
  if (!scope) {
    // The refused command is only reported, for five seconds; nothing is queued.
    statusBar()->showMessage(tr("Please wait: this command is running already."), 5000);
    return;
  }
  (this->*handler)();
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName("MainForm");
  // Actions, with their captions (the hint the same unless said otherwise).
  actLogon = NewAction(tr("Logon"), tr("Logon"), &TMainForm::actLogonExecute, QStyle::SP_DialogYesButton);
  actLogoff = NewAction(tr("Logoff"), tr("Logoff"), &TMainForm::actLogoffExecute, QStyle::SP_DialogNoButton);
  actQuery = NewAction(tr("Sql Query"), tr("Sql Query"), &TMainForm::actQueryExecute,
                       QStyle::SP_FileDialogDetailedView);
  actOpenSql = NewAction(tr("Open Sql File"), {}, &TMainForm::actOpenSqlExecute);
  // Exit is not guarded: it goes through closeEvent, which holds the rules for running work and
  // open dialogs.
  actExit = new QAction(tr("Exit"), this);
  connect(actExit, &QAction::triggered, this, &QWidget::close);
  act1To1 = NewAction(tr("Import From 1 File To 1 Table"), tr("Import From 1 File To 1 Table"),
                      &TMainForm::act1To1Execute);
  actNTo1 = NewAction(tr("Import From N Files To 1 Table"), tr("Import From N Files To 1 Table"),
                      &TMainForm::actNTo1Execute);
  actOpen1To1Session =
      NewAction(tr("Open 1 To 1 Session"), tr("Open 1 To 1 Session"), &TMainForm::actOpen1To1SessionExecute);
  actOpenNTo1Session =
      NewAction(tr("Open N To 1 Session"), tr("Open N To 1 Session"), &TMainForm::actOpenNTo1SessionExecute);
  actCreateBatchFile = NewAction(tr("Create Batch File"), {}, &TMainForm::actCreateBatchFileExecute);
  actViewTableData =
      NewAction(tr("View Table Data"), tr("View Table Data"), &TMainForm::actViewTableDataExecute);
  actDatabaseInfo = NewAction(tr("Database Information"), {}, &TMainForm::actDatabaseInfoExecute);
  actScheduledTasks = NewAction(tr("Scheduled Tasks"), {}, &TMainForm::actScheduledTasksExecute);
  actSettings = NewAction(tr("Settings"), {}, &TMainForm::actSettingsExecute);
  // Content, Homepage, Support Email, Check Update and About are plain actions. They are not
  // guarded, so they also work while a command runs.
  actContent = new QAction(tr("Content"), this);
  connect(actContent, &QAction::triggered, this, [this] { OpenWebPage("HomePage", tr("help pages")); });
  actShowLog = NewAction(tr("Show Log"), {}, &TMainForm::actShowLogExecute);
  actOpenLogFile = NewAction(tr("Open Log File..."), tr("Show a log file and follow it as it grows"),
                             &TMainForm::actOpenLogFileExecute);
  actHomepage = new QAction(tr("Homepage"), this);
  connect(actHomepage, &QAction::triggered, this, [this] { OpenWebPage("HomePage", tr("home page")); });
  actSupportEmail = new QAction(tr("Support Email"), this);
  connect(actSupportEmail, &QAction::triggered, this,
          [this] { OpenWebPage("SupportEmail", tr("support address")); });
  actCheckUpdate = new QAction(tr("Check Update"), this);
  connect(actCheckUpdate, &QAction::triggered, this, [this] { DialogFactory->CheckUpdateNow(); });
  // Without a version service there is nothing to ask, so nothing offers to ask it.
  actCheckUpdate->setVisible(TNotifyUpdateDlg::CheckAvailable());
  actAbout = new QAction(tr("About"), this);
  actAbout->setText(tr("About ") + kProductName);
  connect(actAbout, &QAction::triggered, this, [this] { DialogFactory->ShowAbout(); });
  actQuery->setShortcut(QKeySequence::New);
  actExit->setShortcut(QKeySequence::Quit);
  // Object names come from the shown text: "Open Log File..." gives "actOpenLogFile", and "Sql
  // Query" gives "actSqlQuery". About's name includes the product name, because its text was set
  // just above.
  for (QAction* a :
       {actLogon,         actLogoff,       actQuery,           actOpenSql,         actExit,
        act1To1,          actNTo1,         actOpen1To1Session, actOpenNTo1Session, actCreateBatchFile,
        actViewTableData, actDatabaseInfo, actScheduledTasks,  actSettings,        actContent,
        actShowLog,       actOpenLogFile,  actHomepage,        actSupportEmail,    actCheckUpdate,
        actAbout})
    a->setObjectName(a->text().remove(' ').remove('.').prepend("act"));

  // Popup menus.
  pmWizard = new QMenu(this);
  // The drop-down of the Import Excel button. The button itself runs no command; InstantPopup
  // opens this menu at once.
  pmWizard->addAction(act1To1);
  pmWizard->addAction(actNTo1);
  pmSession = new QMenu(this);
  pmSession->addAction(actOpen1To1Session);
  pmSession->addAction(actOpenNTo1Session);
  // Handed to TDBObjectView below as the tree's context menu.
  pmTree = new QMenu(this);
  pmTree->setObjectName("pmTree");

  // Main menu.
  QMenu* file = menuBar()->addMenu(tr("&File"));
  // The same action objects as the tool bar and popups, so enabling or hiding one changes every
  // place it shows.
  for (QAction* a : {act1To1, actNTo1, actQuery, actOpenSql, actOpen1To1Session, actOpenNTo1Session})
    file->addAction(a);
  file->addSeparator();
  file->addAction(actExit);
  QMenu* database = menuBar()->addMenu(tr("&Database"));
  database->addAction(actLogon);
  database->addAction(actLogoff);
  database->addAction(actDatabaseInfo);
  QMenu* tools = menuBar()->addMenu(tr("&Tools"));
  tools->addAction(actCreateBatchFile);
  tools->addAction(actScheduledTasks);
  QMenu* options = menuBar()->addMenu(tr("&Options"));
  options->addAction(actSettings);
  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->addAction(actContent);
  help->addSeparator();
  help->addAction(actShowLog);
  help->addAction(actOpenLogFile);
  help->addSeparator();
  help->addAction(actHomepage);
  help->addAction(actSupportEmail);
  help->addSeparator();
  help->addAction(actCheckUpdate);
  help->addAction(actAbout);

  // Tool bar.
  tlbMain = addToolBar(tr("Main"));
  tlbMain->setObjectName("tlbMain");
  tlbMain->setMovable(false);
  tlbMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  tlbMain->addAction(actLogon);
  tlbMain->addAction(actLogoff);
  tlbMain->addAction(actQuery);
  // With InstantPopup a click only opens the menu, so the enabled state of the button and of each
  // menu action both matter; SetLoggedOn sets both.
  btnImport = new QToolButton(this);
  btnImport->setObjectName("btnImport");
  btnImport->setText(tr("Import Excel"));
  btnImport->setToolTip(tr("Import Excel"));
  btnImport->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  btnImport->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  btnImport->setMenu(pmWizard);
  btnImport->setPopupMode(QToolButton::InstantPopup);
  tlbMain->addWidget(btnImport);
  btnOpenSession = new QToolButton(this);
  btnOpenSession->setObjectName("btnOpenSession");
  btnOpenSession->setText(tr("Open  Session"));
  btnOpenSession->setToolTip(tr("Open  Session"));
  btnOpenSession->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  btnOpenSession->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  btnOpenSession->setMenu(pmSession);
  btnOpenSession->setPopupMode(QToolButton::InstantPopup);
  tlbMain->addWidget(btnOpenSession);
  btnTaskList = new QToolButton(this);
  btnTaskList->setObjectName("btnTaskList");
  btnTaskList->setText(tr("Select Task"));
  btnTaskList->setToolTip(tr("Select Task"));
  btnTaskList->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
  btnTaskList->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // The literal key "Select Task" matches the button's text, so repeated clicks while the
  // start-task dialog is open are refused.
  connect(btnTaskList, &QToolButton::clicked, this,
          [this] { Guarded("Select Task", &TMainForm::btnTaskListClick); });
  tlbMain->addWidget(btnTaskList);

  // The tree panel and the tabs.
  pnlBg = new QWidget(this);
  pnlBg->setObjectName("pnlBg");
  lblSchema = new QLabel(tr("Schema"), pnlBg);
  lblSchema->setObjectName("lblSchema");
  cbbSchema = new QComboBox(pnlBg);
  cbbSchema->setObjectName("cbbSchema");
  // Starts disabled. The box is handed to TDBObjectView together with its label and the tree.
  cbbSchema->setEnabled(false);
  cbbSchema->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cbbSchema->setMinimumContentsLength(12);
  lblSchema->setBuddy(cbbSchema);
  tvDB = new QTreeWidget(pnlBg);
  tvDB->setObjectName("tvDB");
  auto* schemaRow = new QHBoxLayout;
  schemaRow->addWidget(lblSchema);
  schemaRow->addWidget(cbbSchema, 1);
  auto* left = new QVBoxLayout(pnlBg);
  left->setContentsMargins(0, 0, 0, 0);
  left->addLayout(schemaRow);
  left->addWidget(tvDB, 1);
  pgcChild = new QTabWidget(this);
  pgcChild->setObjectName("pgcChild");
  Splitter2 = new QSplitter(Qt::Horizontal, this);
  Splitter2->setObjectName("Splitter2");
  Splitter2->addWidget(pnlBg);
  Splitter2->addWidget(pgcChild);
  // Extra width goes to the tabs only. The tree panel keeps its size as the window widens.
  Splitter2->setStretchFactor(1, 1);
  // Starting widths in average character widths. With 7 px characters the tree gets 238 px and the
  // tabs 700 px.
  Splitter2->setSizes({fontMetrics().averageCharWidth() * 34, fontMetrics().averageCharWidth() * 100});
  setCentralWidget(Splitter2);
  // Called only to create the status bar, so Guarded and closeEvent always have one to write to.
  statusBar();

  // FormCreate.
  DialogFactory = std::make_unique<TDialogFactory>(this);
  DBObjectFactory = DestDBObjectFactory;
  DBFacade = std::make_unique<TDBFacade>();
  DBFacade->SetDBObjectFactory(DBObjectFactory);
  FormManager = std::make_unique<TDBConvertFormManager>(this, pgcChild);
  DBObjectView = new TDBObjectView(tvDB, lblSchema, cbbSchema, pmTree, this);
  // The tree's own request to view data takes the same guard key as the menu command in the
  // untranslated case.
  DBObjectView->OnViewTableData = [this] { Guarded("View Table Data", &TMainForm::actViewTableDataExecute); };
  DBObjectView->OnSelectionChanged = [this](bool objectSelected) {
    // actLogoff's enabled state serves as the logged-on flag. Without logon, a selection alone
    // does not enable the command.
    actViewTableData->setEnabled(actLogoff->isEnabled() && objectSelected);
  };
  setWindowTitle(kProductName);
  SourceTypeDlg = new TSelectSourceFileTypeDlg(this);
  actScheduledTasks->setVisible(!SchedulerProgram().empty());
  actSettings->setVisible(static_cast<bool>(MainFormHooks().ShowLoadOptionDlg));
  // New databases and tables show in the tree and the schema box as soon as they are made.
  SetSchemaChangedListener([this] { SchemaChanged(); });
  // Must follow the creation of DBObjectView, since SetLoggedOn asks it for the selected object.
  SetLoggedOn(false);
  OpenAtScreenSize();
  // The automatic update check starts once the window shows (the window run does it).
}

TMainForm::~TMainForm() {
  // Cleared first, so a schema change during teardown no longer calls into this window.
  SetSchemaChangedListener({});
  // The tabs' windows go before the factories and the database objects they use.
  FormManager->CloseAll();
}

// Worked example: 7 px characters and 16 px lines give 952x640. On a 1920x1040 area this grows to
// 80%, 1536x832, still within 90%. On 1280x680 it becomes 1024x612, since the height is capped at
// 90%.
void TMainForm::OpenAtScreenSize() {
  // Large enough for an SQL tab's editor, a grid of some twenty rows and the status line, which a
  // size in characters alone leaves cramped on a common screen; never larger than the screen.
  QSize size(fontMetrics().averageCharWidth() * 136, fontMetrics().lineSpacing() * 40);
  // Before the window shows, screen() can be null; the primary screen stands in. With neither, the
  // size in characters is kept as it is.
  if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
    const QSize area = s->availableGeometry().size();
    // A tenth of the screen left for the frame and the desktop's panels.
    size = size.expandedTo(area * 4 / 5).boundedTo(area * 9 / 10);
  }
  resize(size);
}

void TMainForm::SchemaChanged() {
  DBObjectView->ReloadSchemas();
}

// Logon is enabled only while logged off. Database Information, Settings, the log commands and the
// help commands are not touched, so they stay usable either way.
void TMainForm::SetLoggedOn(bool loggedOn) {
  actLogon->setEnabled(!loggedOn);
  for (QAction* a : {actLogoff, actQuery, actOpen1To1Session, actOpenNTo1Session, actOpenSql, act1To1,
                     actNTo1, actCreateBatchFile})
    a->setEnabled(loggedOn);
  btnTaskList->setEnabled(loggedOn);
  btnImport->setEnabled(loggedOn);
  btnOpenSession->setEnabled(loggedOn);
  actViewTableData->setEnabled(loggedOn && !DBObjectView->SelectedObjectName().empty());
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Some platforms (and the offscreen one of the tests) activate no window: the first showing
  // counts as the first activation then, once the event loop runs.
  if (!Activated) QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TMainForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Deferred with a zero timer, so the logon dialog opens from the event loop and not inside the
  // activation change.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !Activated)
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TMainForm::FormActivate() {
  // Activated is set before the logon dialog opens. Re-activation when that dialog closes then
  // starts nothing twice.
  if (Activated) return;
  Activated = true;
  if (!AutoStart) return;
  if (!DBFacade->IsConnected()) Guarded("Logon", &TMainForm::actLogonExecute);
  // Checked again because the logon can be cancelled or can fail. The start task runs through
  // RunTask, which guards each task.
  if (DBFacade->IsConnected()) RunTask(DialogFactory->StartTaskOnLaunch());
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Objects that running work uses die with this window: ask the work to stop and stay open.
  if (TRunningWork::AnyStoppable()) {
    event->ignore();
    TRunningWork::RequestStop();
    if (!Ending)
      statusBar()->showMessage(
          tr("A task is running; it was asked to stop. Close the window when it has ended."), 10000);
    return;
  }
  // A dialog or a wizard is open, and its command waits in it: it closes first (as its Cancel
  // closes it), then this window.
  const std::vector<std::string> open = TRunningWork::OpenCommands();
  if (!open.empty()) {
    event->ignore();
    // Once agreed, or when ending by a signal, repeated close attempts from the timer do not ask
    // again.
    if (!CloseAgreed && !Ending) {
      TPromptRequest request;
      request.Kind = TPromptKind::Confirmation;
      request.Text = "\"" + open.back() +
                     "\" is open. Close ends it (what was not saved in it is lost) and then " + kProductName +
                     ".";
      request.Buttons = {TPromptButton::Ok, TPromptButton::Cancel};
      request.DefaultButton = TPromptButton::Cancel;
      if (Prompter().Ask(request) != TPromptButton::Ok) return;
    }
    CloseWhenFree();
    return;
  }
  // Reaching here, no work is running, so the retry timer must not call close() again.
  if (EndTimer) EndTimer->stop();
  // The tabs close with the window: rows changed and not posted, and SQL text not saved, are asked
  // about first, as logging off asks. An end by a signal asks nothing: nobody may be there to
  // answer (a desktop logout).
  if (!Ending && !FormManager->ConfirmCloseAll()) {
    // A refusal here means the next close asks about open dialogs again.
    CloseAgreed = false;
    event->ignore();
    return;
  }
  // The tabs close before the window is accepted, while the factories and database objects still
  // exist.
  FormManager->CloseAll();
  event->accept();
}

// The timer is created once, as a child of the window, and reused. The first attempt runs at once,
// without waiting 50 ms.
void TMainForm::CloseWhenFree() {
  CloseAgreed = true;
  if (!EndTimer) {
    EndTimer = new QTimer(this);
    EndTimer->setInterval(50);
    connect(EndTimer, &QTimer::timeout, this, [this] { TryToEnd(); });
  }
  EndTimer->start();
  TryToEnd();
}

// Each tick either waits for stoppable work, closes the window when nothing runs, or closes the
// other visible top-level dialogs. It repeats until their guarded commands have returned.
void TMainForm::TryToEnd() {
  // A stop was asked for: the work ends at its next row, and its page says so first.
  if (TRunningWork::AnyStoppable()) return;
  if (!TRunningWork::AnyRunning()) {
    EndTimer->stop();
    // Re-enters closeEvent, which now finds no running work and no open commands, so only unsaved
    // tab contents can still be asked about.
    close();
    return;
  }
  // Their commands return once they have closed.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this && w->isVisible() && qobject_cast<QDialog*>(w)) w->close();
}

void TMainForm::EndOnStopRequest() {
  // Set before anything else, so closeEvent neither shows messages nor asks questions during the
  // signal-driven end.
  Ending = true;
  TRunningWork::RequestStop();
  CloseWhenFree();
}

// Exact names run the guarded commands; an empty or unknown name does nothing. A name with a file,
// such as "SessionNTo1|a.xln", fails the exact tests and then matches the "SessionNTo1" prefix. It
// opens "a.xln" without a guard. With no bar, the file name is empty.
void TMainForm::RunTask(const std::string& task) {
  if (task == "Import1To1")
    Guarded("Import From 1 File To 1 Table", &TMainForm::act1To1Execute);
  else if (task == "ImportNTo1")
    Guarded("Import From N Files To 1 Table", &TMainForm::actNTo1Execute);
  else if (task == "Session1To1")
    Guarded("Open 1 To 1 Session", &TMainForm::actOpen1To1SessionExecute);
  else if (task == "SessionNTo1")
    Guarded("Open N To 1 Session", &TMainForm::actOpenNTo1SessionExecute);
  else if (task.rfind("Session1To1", 0) == 0 || task.rfind("SessionNTo1", 0) == 0) {
    const size_t bar = task.find('|');
    const std::string file = bar == std::string::npos ? std::string() : task.substr(bar + 1);
    if (task.rfind("Session1To1", 0) == 0)
      OpenSession1To1File(file);
    else
      OpenSessionNTo1File(file);
  }
}

// Shows "<what> is not available in this build." Handlers return its result from their own void
// body to end at once.
void TMainForm::NotAvailable(const QString& what) {
  ShowMessage((what + tr(" is not available in this build.")).toStdString());
}

void TMainForm::actLogonExecute() {
  // A false result, from a cancelled or failed logon, leaves the window logged off and unchanged.
  if (!DBFacade->Logon()) return;
  SetLoggedOn(true);
  // The dictionary comes from the factory only after the connection exists; View Table Data needs
  // it.
  Dictionary = DBObjectFactory->GetDictionary();
  DBObjectView->Bind(DBObjectFactory);
  setWindowTitle(kProductName);
}

void TMainForm::actLogoffExecute() {
  // Only this command runs: work in a tab would lose its connection.
  if (TRunningWork::Running().size() > 1) {
    ShowMessage("Please stop the running task first.");
    return;
  }
  // The tabs close with the logon: text typed into them and not saved is asked about first.
  if (!FormManager->ConfirmCloseAll()) return;
  // The tabs were confirmed before the logoff. If the logoff then fails, they stay open and the
  // window stays logged on.
  if (!DBFacade->Logoff()) return;
  SetLoggedOn(false);
  DBObjectView->Clear();
  Dictionary = nullptr;
  setWindowTitle(QString(kProductName) + " -- Not Logged On");
  FormManager->CloseAll();
}

void TMainForm::actQueryExecute() {
  if (!TDBConvertFormManager::HasSqlForm()) return NotAvailable(tr("The SQL window"));
  FormManager->NewQuery();
}

void TMainForm::actOpenSqlExecute() {
  if (!TDBConvertFormManager::HasSqlForm()) return NotAvailable(tr("The SQL window"));
  TFileDialogRequest request;
  request.Kind = TFileDialogKind::Open;
  request.Filter = "Sql File (*.sql)";
  request.DefaultExt = "sql";
  request.InitialPath = GetLastOpenFolder();
  std::string file;
  if (Prompter().ChoosePath(request, file)) FormManager->OpenSqlFile(file);
}

void TMainForm::act1To1Execute() {
  auto options = TConvertTypeOptions::CreateFromConvertType("ExcelToTable");
  // The dialog is reused between runs, so its result flag is reset before each showing. The format
  // choice is hidden on this path.
  SourceTypeDlg->Confirmed = false;
  SourceTypeDlg->rgSourceFormat->setVisible(false);
  SourceTypeDlg->exec();
  if (!SourceTypeDlg->Confirmed) return;
  options->SourceStoreType = SourceTypeDlg->GetSourceStoreType();
  // Checked only after the dialog, so without a wizard the user still picks a source type before
  // the message.
  if (!MainFormHooks().RunWizard) return NotAvailable(tr("The import wizard"));
  MainFormHooks().RunWizard(std::move(options), this);
}

void TMainForm::actNTo1Execute() {
  if (!MainFormHooks().RunWizardByType) return NotAvailable(tr("The import wizard"));
  MainFormHooks().RunWizardByType("ExcelSetToTable", this);
}

void TMainForm::actOpen1To1SessionExecute() {
  TFileDialogRequest request;
  request.Kind = TFileDialogKind::Open;
  request.Filter = "1 To 1 Excel Import Session (*.xlf)";
  request.DefaultExt = "xlf";
  // Where the user keeps sessions, never the settings folder with the program's own recent one.
  request.InitialPath = GetLastSessionFolder();
  std::string file;
  if (Prompter().ChoosePath(request, file)) OpenSession1To1File(file);
}

void TMainForm::actOpenNTo1SessionExecute() {
  TFileDialogRequest request;
  request.Kind = TFileDialogKind::Open;
  request.Filter = "N To 1 Excel Import Session (*.xln)";
  request.DefaultExt = "xln";
  // Where the user keeps sessions, never the settings folder with the program's own recent one.
  request.InitialPath = GetLastSessionFolder();
  std::string file;
  if (Prompter().ChoosePath(request, file)) OpenSessionNTo1File(file);
}

void TMainForm::OpenSession1To1File(const std::string& fileName) {
  if (!MainFormHooks().OpenSessionByType) return NotAvailable(tr("The import wizard"));
  MainFormHooks().OpenSessionByType(fileName, "ExcelToTable", this);
}

void TMainForm::OpenSessionNTo1File(const std::string& fileName) {
  if (!MainFormHooks().OpenSessionByType) return NotAvailable(tr("The import wizard"));
  MainFormHooks().OpenSessionByType(fileName, "ExcelSetToTable", this);
}

void TMainForm::actCreateBatchFileExecute() {
  // A missing session manager and a missing batch-file creator give the same message.
  if (!CurrentSessionManager || !CurrentSessionManager->BatchFileCreator)
    return NotAvailable(tr("The batch-file dialog"));
  CurrentSessionManager->BatchFileCreator->ShowDialog();
}

void TMainForm::actViewTableDataExecute() {
  const std::string name = DBObjectView->SelectedObjectName();
  if (name.empty()) {
    ShowMessage("Please select a table or view.");
    return;
  }
  // No dictionary means not logged on; the command then ends without a message.
  if (!Dictionary) return;
  if (!TDBConvertFormManager::HasSqlForm()) return NotAvailable(tr("The SQL window"));
  FormManager->OpenTableData(Dictionary->GetSelectTableSql(DBObjectView->SelectedSchema(), name));
}

void TMainForm::actDatabaseInfoExecute() {
  TDBInfoDlg dialog(this);
  dialog.exec();
}

void TMainForm::actScheduledTasksExecute() {
  const std::string program = SchedulerProgram();
  if (program.empty()) {
    ShowMessage("No scheduler program is configured (conf.ini, section [App], key SchedulerProgram).");
    return;
  }
  // The program by its name, with no arguments and no shell in between.
  if (!QProcess::startDetached(QString::fromStdString(program), {}))
    ShowMessage("Can not start the scheduler program \"" + program + "\".", TPromptKind::Error);
}

void TMainForm::actSettingsExecute() {
  if (!MainFormHooks().ShowLoadOptionDlg) return NotAvailable(tr("The settings dialog"));
  MainFormHooks().ShowLoadOptionDlg(this);
}

void TMainForm::actShowLogExecute() {
  FormManager->ShowLog();
}

void TMainForm::actOpenLogFileExecute() {
  TFileDialogRequest request;
  request.Kind = TFileDialogKind::Open;
  request.Caption = "Open Log File";
  request.Filter = "Log Files (*.log);;All files (*)";
  request.InitialPath = GetLastOpenFolder();
  std::string file;
  if (!Prompter().ChoosePath(request, file)) return;
  // Not modal: the log follows a run that goes on in this window.
  auto* viewer = new TLogViewerForm(this);
  // The viewer frees itself on close. As a child of the main window, it also goes with the window.
  viewer->setAttribute(Qt::WA_DeleteOnClose);
  viewer->OpenFile(QString::fromStdString(file), true);
  viewer->show();
}

void TMainForm::btnTaskListClick() {
  RunTask(DialogFactory->ShowStartTaskDlg());
}

void TMainForm::OpenWebPage(const std::string& settingName, const QString& what) {
  const std::string address = ReadAppSetting(settingName);
  if (address.empty()) {
    ShowMessage("No " + what.toStdString() + " is configured (conf.ini, section [App], key " + settingName +
                ").");
    return;
  }
  // Support Email gets a mailto prefix; the other settings must be full addresses. A bare host
  // name without a scheme has an empty scheme and is refused below.
  QUrl url = settingName == "SupportEmail" ? QUrl("mailto:" + QString::fromStdString(address))
                                           : QUrl(QString::fromStdString(address));
  // Only web and mail addresses: the setting is text that anybody could have edited.
  if (url.scheme() != "http" && url.scheme() != "https" && url.scheme() != "mailto") {
    ShowMessage("The configured address \"" + address + "\" is not a web address.", TPromptKind::Warning);
    return;
  }
  QDesktopServices::openUrl(url);
}
