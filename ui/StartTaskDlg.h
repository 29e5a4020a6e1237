#pragma once
// Asks what to do next: one of the two import wizards, or a saved session of either kind (from
// the recent list or through a file dialog). The answer is a task word in Task.
#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

class TStartTaskDlg : public QDialog {
  Q_OBJECT
public:
  // Recent: the saved-tasks list, newest first (empty: the session manager's list).
  explicit TStartTaskDlg(QWidget* parent = nullptr, const std::vector<std::string>* recent = nullptr);

  QLabel* lbl1;
  QLabel* lbl3;
  QLabel* lblWizardImportFile;
  QLabel* lblWizardImportFolder;
  QLabel* lblOpenFileSession;
  QLabel* lblOpenFolderSession;
  QToolButton* Image1;
  QToolButton* Image2;
  QToolButton* Image3;
  QToolButton* Image6;
  QToolButton* cbbFileSessions;
  QToolButton* cbbFolderSessions;
  QMenu* pmFileSessions;
  QMenu* pmFolderSessions;
  QCheckBox* chkNotShow;
  QPushButton* btnClose;

  std::string Task;

  void Choose(const std::string& task);
  void chkNotShowClick();
  // The saved-tasks list of the running application.
  static std::vector<std::string> RecentSessions();

private:
  void FillSessionMenus(const std::vector<std::string>& recent);
};
