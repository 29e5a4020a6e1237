#pragma once
// The application's only top-level window: the target database as a tree on the left, query and
// table-data windows as tabs on the right, and every command of the program in its menus and
// tool bar. On its first activation it asks for the logon and then offers the start-task
// dialog; a task chosen there starts at once.
#include <QMainWindow>
#include <QStyle>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class TConvertTypeOptions;
class TDBConvertFormManager;
class TDBDictionary;
class TDBFacade;
class TDBObjectFactory;
class TDBObjectView;
class TDialogFactory;
class TSelectSourceFileTypeDlg;

// Where the windows of other parts of the program plug into the main window. A command whose
// window is not part of the build says so when chosen.
struct TMainFormHooks {
  // Runs the wizard for the options (1-to-1 import).
  std::function<void(std::unique_ptr<TConvertTypeOptions> options, QWidget* owner)> RunWizard;
  // Runs the wizard of a conversion kind ("ExcelSetToTable").
  std::function<void(const std::string& convertType, QWidget* owner)> RunWizardByType;
  // Opens a saved session of a conversion kind in its wizard.
  std::function<void(const std::string& fileName, const std::string& convertType, QWidget* owner)>
      OpenSessionByType;
  // The load-option dialog ("Settings").
  std::function<void(QWidget* owner)> ShowLoadOptionDlg;
};
TMainFormHooks& MainFormHooks();

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // Controls.
  QToolBar* tlbMain;
  QToolButton* btnImport;
  QToolButton* btnOpenSession;
  QToolButton* btnTaskList;
  QWidget* pnlBg;
  QLabel* lblSchema;
  QComboBox* cbbSchema;
  QTreeWidget* tvDB;
  QSplitter* Splitter2;
  QTabWidget* pgcChild;
  QMenu* pmWizard;
  QMenu* pmTree;
  QMenu* pmSession;

  // Actions.
  QAction* actLogon;
  QAction* actLogoff;
  QAction* actQuery;
  QAction* actOpenSql;
  QAction* actExit;
  QAction* act1To1;
  QAction* actNTo1;
  QAction* actOpen1To1Session;
  QAction* actOpenNTo1Session;
  QAction* actCreateBatchFile;
  QAction* actViewTableData;
  QAction* actDatabaseInfo;
  QAction* actScheduledTasks;
  QAction* actSettings;
  QAction* actContent;
  QAction* actShowLog;
  QAction* actOpenLogFile;
  QAction* actHomepage;
  QAction* actSupportEmail;
  QAction* actCheckUpdate;
  QAction* actAbout;

  bool Activated = false;
  // False: the first activation asks nothing (a run that only checks that the window starts).
  bool AutoStart = true;
  std::unique_ptr<TDialogFactory> DialogFactory;
  std::unique_ptr<TDBConvertFormManager> FormManager;
  std::unique_ptr<TDBFacade> DBFacade;
  TDBObjectFactory* DBObjectFactory = nullptr; // not owned
  TDBDictionary* Dictionary = nullptr;         // not owned
  TDBObjectView* DBObjectView;                 // a child of the window
  TSelectSourceFileTypeDlg* SourceTypeDlg;     // a child of the window, reused

  void RunTask(const std::string& task);
  void OpenSession1To1File(const std::string& fileName);
  void OpenSessionNTo1File(const std::string& fileName);
  // The first activation: logon, then the start-task dialog (once per run).
  void FormActivate();
  void SetLoggedOn(bool loggedOn);
  // Databases or tables were made or dropped: the schema box and the tree read them again.
  void SchemaChanged();
  void OpenAtScreenSize();

  // Handlers.
  void actLogonExecute();
  void actLogoffExecute();
  void actQueryExecute();
  void actOpenSqlExecute();
  void act1To1Execute();
  void actNTo1Execute();
  void actOpen1To1SessionExecute();
  void actOpenNTo1SessionExecute();
  void actCreateBatchFileExecute();
  void actViewTableDataExecute();
  void actDatabaseInfoExecute();
  void actScheduledTasksExecute();
  void actSettingsExecute();
  void actShowLogExecute();
  void actOpenLogFileExecute();
  void btnTaskListClick();

  // The window run's stop request (SIGTERM, SIGINT, SIGHUP): running work is asked to stop as its
  // Stop button does, open dialogs and wizards close, and the window closes once all has ended.
  void EndOnStopRequest();

  // The configured scheduler program (conf.ini [App] SchedulerProgram); empty: none.
  static std::string SchedulerProgram();

protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  QAction* NewAction(const QString& caption, const QString& hint, void (TMainForm::*handler)(),
                     QStyle::StandardPixmap icon = QStyle::StandardPixmap(-1));
  // Runs a command unless the same command runs already (the event loop runs inside long work).
  void Guarded(const char* key, void (TMainForm::*handler)());
  // Closes the open dialogs and wizards (as their Cancel does), and this window once their
  // commands have returned.
  void CloseWhenFree();
  void TryToEnd();
  QTimer* EndTimer = nullptr;
  bool CloseAgreed = false; // the window closes without asking again
  bool Ending = false;      // a stop request ends the window run
  void OpenWebPage(const std::string& settingName, const QString& what);
  void NotAvailable(const QString& what);
};
