/*
 * Opens each small dialog modally with Owner as its parent; StartTaskOnLaunch adds a guard so that
 * the automatic showing happens once per object.
 */
#include "ui/DialogFactory.h"

#include "ui/AboutBoxDialog.h"
#include "ui/FormHelpers.h"
#include "ui/NotifyUpdateDlg.h"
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
  // TaskListShown is set only on this automatic path, so calling ShowStartTaskDlg directly never
  // blocks it.
  if (!ReadAppBool("ShowTaskListOnLaunch", true) || TaskListShown) return std::string();
  std::string task = ShowStartTaskDlg();
  TaskListShown = true;
  return task;
}

void TDialogFactory::CheckUpdateNow() {
  TNotifyUpdateDlg::CheckNow(Owner);
}

void TDialogFactory::AutoCheckUpdate() {
  TNotifyUpdateDlg::AutoCheck(Owner);
}
