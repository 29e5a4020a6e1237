#pragma once
// The base of every wizard page: the step bar on the left, the page's own controls on the right,
// Back, Next and Cancel at the bottom. A page fills itself from the session it edits when the
// wizard moves to it forward (InitPage) and writes itself back when Next passes its checks
// (SaveToSession); moving back shows it as the user left it. The wizard that owns the pages sets
// the session and the three events and moves between the pages; pages never call each other.
#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class TConvertSession;
class TDBDictionary;
class TDestDataViewer;
class TDestOptions;
class TExcelSourceOptions;
class TFileSourceOptions;
class TFolderChoiceOptions;
class TNItemSourceSetOptions;
class TNToNItemMapOptions;
class TSourceOptions;
class TTableDestOptions;
class TUniConnection;
class TWizardTree;

// How the wizard enters a page moving forward, and what the page works on: the session's options
// as their own kinds (taken from the session once, by the wizard), the target's dictionary and
// connection, and how to show what a run wrote. A kind the session does not have is null.
struct TPageEntry {
  bool FirstPage = false;           // the wizard's first page: the source is chosen here
  bool FromSession = false;         // the wizard was opened on a saved session: the page shows its values
  TSourceOptions* Source = nullptr; // the source of one item (of the current one in a set)
  TFileSourceOptions* FileSource = nullptr;
  TExcelSourceOptions* ExcelSource = nullptr;
  TDestOptions* Dest = nullptr; // the target of one item
  TTableDestOptions* TableDest = nullptr;
  TNItemSourceSetOptions* SourceSet = nullptr;  // a set of sources (a folder's files)
  TFolderChoiceOptions* FolderChoice = nullptr; // which files of a folder the set holds
  TNToNItemMapOptions* ItemMap = nullptr;       // which source item goes to which target item
  bool DestIsFileSet = false;                   // the targets of a set are files, not tables
  TDBDictionary* Dictionary = nullptr;          // the target database's; null when not logged on
  TUniConnection* DestConnection = nullptr;     // the target database's; null when not logged on
  // The viewer of what a run wrote into a target of the given kind (the session's factory makes
  // it); empty when the session's family has no viewers.
  std::function<std::unique_ptr<TDestDataViewer>(const std::string& destType)> NewDestDataViewer;

  // The entry for Session: its options cast once, the dictionary of the logon's target.
  static TPageEntry For(TConvertSession& session, bool firstPage = false, bool fromSession = false);
};

class TWizardDlg : public QDialog {
  Q_OBJECT
public:
  explicit TWizardDlg(QWidget* parent = nullptr);
  ~TWizardDlg() override;

  // Set by the wizard.
  std::function<void(TWizardDlg* page)> OnBack;
  std::function<void(TWizardDlg* page)> OnNext;
  // Fired when the page closes; the handler may refuse it (Allow := false).
  std::function<void(TWizardDlg* page, bool& allow)> OnClose;

  TWizardTree* WizardTree;
  TConvertSession* Session = nullptr; // not owned

  // The frame: the page's controls go into Client (a vertical layout); the buttons sit in
  // ButtonRow after a stretch.
  QWidget* pnlClient;
  QVBoxLayout* ClientLayout;
  QHBoxLayout* ButtonRow;
  QPushButton* btnBack;
  QPushButton* btnNext;
  QPushButton* btnCancel;

  // Fills the page from its entry (what InitPage does); the wizard does it when it moves forward.
  void Enter(const TPageEntry& entry) { InitPage(entry); }

  // The first page of a wizard.
  void StartWizard(const TPageEntry& entry);
  // The wizard moves to this page: forward (Entry given) it is filled again; back (none) it
  // shows as the user left it.
  void ShowPage(const TPageEntry* entry);
  // The page was reached by Back at least once: its Cancel then goes to the wizard.
  bool ReturnedTo() const { return FReturnedTo; }
  // SaveToSession, then OnNext; a refused step keeps the page (its message is shown) and the
  // default cursor.
  void DoNext();
  void DoBack();
  // True when the page may close.
  bool DoClose();
  // Cancel or Close: a page reached by Back hands the close to the wizard; any other closes
  // itself (which closes the wizard as well).
  void DoCancel();
  void SetStep(const std::vector<std::string>& stepNames, int index);
  void DisableBackButton();
  void ComboBoxDropDown(QComboBox* sender);

  // The Next button: the page's checks, then DoNext.
  void btnNextClick();

  // Runs Work; an error is shown as a message and the page stays as it is.
  static bool Guard(const std::function<void()>& work);

protected:
  // Fills the controls from the entry's options (and Session).
  virtual void InitPage(const TPageEntry& entry) = 0;
  // Writes the controls into the session; raises to refuse the step.
  virtual void SaveToSession() = 0;
  // The page's checks before Next; pages with checks override it.
  virtual bool Check() { return true; }
  // False while the page must not be left (a run going on).
  virtual bool CanLeave() const { return true; }

  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  // When a page that closed (by the wizard) gets closed again, nothing more is asked.
  bool Closing = false;
  friend class TConvertWizard;

private:
  bool FReturnedTo = false;
  bool FShown = false;
};
