/*
 * Asks for the session file through the ISessionSaveDialog interface. Preset fills the name, the
 * filter, the default extension and the description. Execute clears both flags, runs the dialog
 * modally and answers Saved. OK and "Save & Make Batch File" validate the name first and accept
 * only when it passes; the batch button also sets MakeBatch. Register installs a maker that
 * creates the dialog over whichever window is active.
 */
#include "ui/SessionSaveDlg.h"

#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "platform/rtl/StrUtils.h"
#include "ui/FileNameEdit.h"
#include "ui/FormHelpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSessionSaveDlg::TSessionSaveDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("SessionSaveDlg");
  setWindowTitle(tr("Save Session"));
  LblSessionDesc = new QLabel(this);
  LblSessionDesc->setObjectName("LblSessionDesc");
  // Plain text: the description is shown as it is, never read as markup.
  LblSessionDesc->setTextFormat(Qt::PlainText);
  LblSessionDesc->setWordWrap(true);
  lblSessionFile = new QLabel(tr("Session File"), this);
  edtSessionFile = new TFileNameEdit(TFileDialogKind::Save, this);
  edtSessionFile->setObjectName("edtSessionFile");
  edtSessionFile->InitialDir = GetUserDocumentsDir();
  lblSessionFile->setBuddy(edtSessionFile);
  BtnSave = new QPushButton(tr("OK"), this);
  BtnSave->setObjectName("BtnSave");
  BtnSave->setDefault(true);
  BtnBatch = new QPushButton(tr("Save && Make Batch File"), this);
  BtnBatch->setObjectName("BtnBatch");
  BtnCancel = new QPushButton(tr("Cancel"), this);
  BtnCancel->setObjectName("BtnCancel");
  connect(BtnSave, &QPushButton::clicked, this, &TSessionSaveDlg::BtnSaveClick);
  connect(BtnBatch, &QPushButton::clicked, this, &TSessionSaveDlg::BtnBatchClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TSessionSaveDlg::BtnCancelClick);
  auto* row = new QHBoxLayout;
  row->addWidget(lblSessionFile);
  row->addWidget(edtSessionFile, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BtnSave);
  buttons->addWidget(BtnBatch);
  buttons->addWidget(BtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LblSessionDesc);
  layout->addLayout(row);
  layout->addLayout(buttons);
}

void TSessionSaveDlg::Preset(const std::string& fileName, const std::string& filter,
                             const std::string& defaultExt, const std::string& description) {
  edtSessionFile->SetFileName(fileName);
  edtSessionFile->Filter = filter;
  edtSessionFile->DefaultExt = defaultExt;
  // The description names the dialog's purpose already ("Save Session (From : ...)").
  LblSessionDesc->setText(QString::fromStdString(platform::rtl::ReplaceAll(description, "\r\n", "  ")));
}

bool TSessionSaveDlg::Execute() {
  // Both flags are cleared on each run, so closing the window (neither OK nor batch) answers false
  // even when the dialog was used before.
  Saved = false;
  MakeBatch = false;
  exec();
  return Saved;
}

std::string TSessionSaveDlg::GetFileName() {
  return edtSessionFile->FileName();
}

bool TSessionSaveDlg::ValidateSessionFile() {
  std::string name = edtSessionFile->FileName();
  // The validation may complete the name, for example by adding a folder or an extension.
  const std::string error = ValidateSessionFileName(name, edtSessionFile->DefaultExt);
  // The completed name goes back into the edit; a blank name is left as it was.
  if (!platform::rtl::Trim(name).empty()) edtSessionFile->SetFileName(name);
  if (error.empty()) return true;
  // On failure the reason is shown and the edit gets the focus, so the dialog stays open for a
  // correction.
  ShowMessage(error, TPromptKind::Warning);
  TrySetFocus(edtSessionFile->Edit);
  return false;
}

void TSessionSaveDlg::BtnSaveClick() {
  if (!ValidateSessionFile()) return;
  Saved = true;
  accept();
}

void TSessionSaveDlg::BtnBatchClick() {
  if (!ValidateSessionFile()) return;
  // Both flags are set before accept, so the caller reads them once exec returns.
  MakeBatch = true;
  Saved = true;
  accept();
}

void TSessionSaveDlg::BtnCancelClick() {
  Saved = false;
  reject();
}

void TSessionSaveDlg::Register() {
  SetSessionSaveDialogMaker([]() -> std::unique_ptr<ISessionSaveDialog> {
    // The parent is whatever window is active when a dialog is made, which may be none.
    return std::make_unique<TSessionSaveDlg>(QApplication::activeWindow());
  });
}
