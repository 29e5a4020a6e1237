#pragma once
// The base of every wizard page: the step bar on the left, the page's own controls on the right,
// Back, Next and Cancel at the bottom. A page fills itself from the session it edits when the
// wizard moves to it forward (InitPage) and writes itself back when Next passes its checks
// (SaveToSession); moving back shows it as the user left it. The wizard that owns the pages sets
// the session and the three events and moves between the pages; pages never call each other.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class TConvertSession;
class TWizardTree;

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
  bool MovingBack = false;
  bool ReturnedTo = false;
  bool LoadFromSession = false;
  bool Shown = false;
  bool IsFirstPage = false;

  // The frame: the page's controls go into Client (a vertical layout); the buttons sit in
  // ButtonRow after a stretch.
  QWidget* pnlClient;
  QVBoxLayout* ClientLayout;
  QHBoxLayout* ButtonRow;
  QPushButton* btnBack;
  QPushButton* btnNext;
  QPushButton* btnCancel;

  // Fills the controls from Session (IsFirstPage, MovingBack, LoadFromSession tell how).
  virtual void InitPage() = 0;
  // Writes the controls into Session; raises to refuse the step.
  virtual void SaveToSession() = 0;

  // The first page of a wizard.
  void StartWizard(bool loadFromSession);
  // The wizard moves to this page; InitPage runs only when moving forward.
  void ShowPage(bool movingBack, bool loadFromSession);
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

  // The Next button: the page's checks, then DoNext. Pages with checks override Check.
  void btnNextClick();
  virtual bool Check() { return true; }
  // False while the page must not be left (a run going on).
  virtual bool CanLeave() const { return true; }

  // Runs Work; an error is shown as a message and the page stays as it is.
  static bool Guard(const std::function<void()>& work);

protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  // When a page that closed (by the wizard) gets closed again, nothing more is asked.
  bool Closing = false;
  friend class TConvertWizard;
};
