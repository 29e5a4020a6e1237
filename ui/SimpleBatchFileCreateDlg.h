#pragma once
// The batch-file dialog: the session file, the log file of the run and the script file, and the
// buttons OK, "Create & Schedule Task" (only when a scheduler program is configured) and Cancel.
// What the buttons do is TBatchFileCreateDlg's; this is its window.
#include "session/BatchFileCreator.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class TFileNameEdit;

class TSimpleBatchFileCreateDlg : public QDialog, public TBatchFileCreateDlg {
  Q_OBJECT
public:
  explicit TSimpleBatchFileCreateDlg(std::unique_ptr<TBatchOptions> options, QWidget* parent = nullptr);

  QFrame* Bevel1;
  QLabel* lblSessionFile;
  TFileNameEdit* edtSessionFile;
  QLabel* lblLogFile;
  TFileNameEdit* edtLogFile;
  QLabel* LblBatchFile;
  TFileNameEdit* edtBatchFile;
  QPushButton* BtnOK;
  QPushButton* BtnScheduleTask;
  QPushButton* BtnCancel;

  void SetSessionFile(const std::string& sessionFile) override;
  void InitFileFilters() override;
  bool Execute() override;

  void BtnOKClick();
  void BtnScheduleTaskClick();
  void BtnCancelClick();

  // Installs this dialog as the batch-file dialog of the program (the window run).
  static void Register();

private:
  void ReadEdits();
  void ShowEdits();
};
