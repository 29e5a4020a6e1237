#pragma once
// Shows the main window's small dialogs: the about box, the start-task dialog (also once,
// automatically, after the first logon of a run) and the two update checks.
#include <string>

class QWidget;

class TDialogFactory {
public:
  explicit TDialogFactory(QWidget* owner = nullptr) : Owner(owner) {}
  QWidget* Owner; // parent of the dialogs, not owned
  bool TaskListShown = false;

  void ShowAbout();
  // The chosen task word, '' when the dialog was closed without a choice.
  std::string ShowStartTaskDlg();
  // The start-task dialog when the setting "ShowTaskListOnLaunch" allows it and it was not shown
  // automatically before in this run; '' otherwise.
  std::string StartTaskOnLaunch();
  void CheckUpdateNow();
  void AutoCheckUpdate();
};
