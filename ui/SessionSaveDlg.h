#pragma once
// "Save Session": the session file's name, saved with OK or with "Save & Make Batch File",
// which then opens the batch-file dialog for it.
#include "session/SessionSaver.h"

#include <QDialog>

class QLabel;
class QPushButton;
class TFileNameEdit;

class TSessionSaveDlg : public QDialog, public ISessionSaveDialog {
  Q_OBJECT
public:
  explicit TSessionSaveDlg(QWidget* parent = nullptr);
  QLabel* LblSessionDesc;
  QLabel* lblSessionFile;
  TFileNameEdit* edtSessionFile;
  QPushButton* BtnSave;
  QPushButton* BtnBatch;
  QPushButton* BtnCancel;
  bool Saved = false;
  bool MakeBatch = false;

  void Preset(const std::string& fileName, const std::string& filter, const std::string& defaultExt,
              const std::string& description) override;
  bool Execute() override;
  std::string GetFileName() override;
  bool GetMakeBatch() override { return MakeBatch; }

  // Completes the typed name (folder, extension) and makes sure the file can be created; the
  // reason is shown and the edit gets the focus when it cannot.
  bool ValidateSessionFile();
  void BtnSaveClick();
  void BtnBatchClick();
  void BtnCancelClick();

  // Installs this dialog as the save-session dialog of the program (the window run).
  static void Register();
};
