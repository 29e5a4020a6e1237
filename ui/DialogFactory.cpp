#include "ui/DialogFactory.h"

#include "ui/AboutBoxDialog.h"
#include "ui/FormHelpers.h"
#include "ui/StartTaskDlg.h"

void TDialogFactory::ShowAbout() {
  TAboutBoxDialog dialog(Owner);
  dialog.exec();
}

std::string TDialogFactory::ShowStartTaskDlg() {
  TStartTaskDlg dialog(Owner);
  dialog.exec();
  return dialog.Task;
}

std::string TDialogFactory::StartTaskOnLaunch() {
  if (!ReadAppBool("ShowTaskListOnLaunch", true) || TaskListShown) return std::string();
  std::string task = ShowStartTaskDlg();
  TaskListShown = true;
  return task;
}

void TDialogFactory::CheckUpdateNow() {
  if (CheckUpdateNowHook()) CheckUpdateNowHook()(Owner);
}

void TDialogFactory::AutoCheckUpdate() {
  if (AutoCheckUpdateHook()) AutoCheckUpdateHook()(Owner);
}

std::function<void(QWidget*)>& TDialogFactory::CheckUpdateNowHook() {
  static std::function<void(QWidget*)> hook;
  return hook;
}

std::function<void(QWidget*)>& TDialogFactory::AutoCheckUpdateHook() {
  static std::function<void(QWidget*)> hook;
  return hook;
}
