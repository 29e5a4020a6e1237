/*
 * Builds the window for TBatchFileCreateDlg: three read-only file-name boxes for the session, log
 * and batch files, and the OK, "Create & Schedule Task" and Cancel buttons. The base class holds
 * the names (SessionFile, LogFile, BatchFile) and does the work of each button. ShowEdits copies
 * the names into the boxes, and ReadEdits copies them back before a button hands over to
 * OkPressed, SchedulePressed or CancelPressed. Choosing another session file goes through
 * SetSessionFile, so the base can work out the other names before they are shown. Register
 * installs a maker that creates this dialog with the active window as its parent.
 */
#include "ui/SimpleBatchFileCreateDlg.h"

#include "core/AppSettings.h"
#include "platform/rtl/FileUtils.h"
#include "session/BatchOptions.h"
#include "ui/FileNameEdit.h"
#include "ui/LogViewerForm.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSimpleBatchFileCreateDlg::TSimpleBatchFileCreateDlg(std::unique_ptr<TBatchOptions> options, QWidget* parent)
    : QDialog(parent), TBatchFileCreateDlg(std::move(options)) {
  setObjectName("SimpleBatchFileCreateDlg");
  setWindowTitle(tr("Create Batch File"));
  Bevel1 = new QFrame(this);
  Bevel1->setFrameShape(QFrame::StyledPanel);
  // Makes a label and a Save-kind file box inside the frame, returns the box and sets the label
  // through the reference. The box starts in the user's documents folder, and as the label's buddy
  // it takes focus from the label's mnemonic.
  auto make = [this](const QString& caption, const char* name, QLabel*& label) {
    label = new QLabel(caption, Bevel1);
    auto* edit = new TFileNameEdit(TFileDialogKind::Save, Bevel1);
    edit->setObjectName(name);
    // The names come from the dialogs, so that each is a file name the user chose.
    edit->SetReadOnly(true);
    edit->InitialDir = GetUserDocumentsDir();
    label->setBuddy(edit);
    return edit;
  };
  edtSessionFile = make(tr("Session File"), "edtSessionFile", lblSessionFile);
  // The session is picked among the existing ones, not saved.
  edtSessionFile->Kind = TFileDialogKind::Open;
  edtLogFile = make(tr("Log File"), "edtLogFile", lblLogFile);
  edtLogFile->Filter = "Log Files (*.log)|*.log";
  edtLogFile->DefaultExt = "log";
  edtBatchFile = make(tr("Batch File"), "edtBatchFile", LblBatchFile);
  edtBatchFile->DefaultExt = "sh";
  auto* grid = new QGridLayout(Bevel1);
  grid->addWidget(lblSessionFile, 0, 0);
  grid->addWidget(edtSessionFile, 0, 1);
  grid->addWidget(lblLogFile, 1, 0);
  grid->addWidget(edtLogFile, 1, 1);
  grid->addWidget(LblBatchFile, 2, 0);
  grid->addWidget(edtBatchFile, 2, 1);
  grid->setColumnStretch(1, 1);

  BtnOK = new QPushButton(tr("OK"), this);
  BtnOK->setObjectName("BtnOK");
  BtnOK->setDefault(true);
  BtnScheduleTask = new QPushButton(tr("Create && Schedule Task"), this);
  BtnScheduleTask->setObjectName("BtnScheduleTask");
  // The scheduling button is offered only when the SchedulerProgram setting is not empty.
  BtnScheduleTask->setVisible(!ReadAppSetting("SchedulerProgram").empty());
  BtnCancel = new QPushButton(tr("Cancel"), this);
  BtnCancel->setObjectName("BtnCancel");
  connect(BtnOK, &QPushButton::clicked, this, &TSimpleBatchFileCreateDlg::BtnOKClick);
  connect(BtnScheduleTask, &QPushButton::clicked, this, &TSimpleBatchFileCreateDlg::BtnScheduleTaskClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TSimpleBatchFileCreateDlg::BtnCancelClick);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BtnOK);
  buttons->addWidget(BtnScheduleTask);
  buttons->addWidget(BtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Bevel1);
  layout->addLayout(buttons);
  // Choosing another session file derives the other two names again.
  connect(edtSessionFile, &TFileNameEdit::FileNameChanged, this, [this] {
    const std::string name = edtSessionFile->FileName();
    // Choosing the same file again leaves the log and batch names as they are; only a different
    // name makes the base work them out again.
    if (name != SessionFile) SetSessionFile(name);
  });
  // Runs after all three boxes exist, because the override writes their filters and default
  // extension.
  InitFileFilters();
}

void TSimpleBatchFileCreateDlg::SetSessionFile(const std::string& sessionFile) {
  // The base updates the names first, so ShowEdits shows the values it worked out.
  TBatchFileCreateDlg::SetSessionFile(sessionFile);
  ShowEdits();
}

void TSimpleBatchFileCreateDlg::InitFileFilters() {
  TBatchFileCreateDlg::InitFileFilters();
  edtSessionFile->Filter = SessionFileFilter;
  // The extension without its dot: "job.ses" gives ".ses" from ExtractFileExt and then "ses"; a
  // name without an extension gives an empty default.
  edtSessionFile->DefaultExt = platform::rtl::ExtractFileExt(SessionFile).empty()
                                   ? std::string()
                                   : platform::rtl::ExtractFileExt(SessionFile).substr(1);
  edtBatchFile->Filter = BatchFileFilter;
}

void TSimpleBatchFileCreateDlg::ShowEdits() {
  // Without the blocker, setting the session box's text would emit FileNameChanged and run the
  // constructor's handler again.
  const QSignalBlocker block(edtSessionFile);
  edtSessionFile->SetFileName(SessionFile);
  edtLogFile->SetFileName(LogFile);
  edtBatchFile->SetFileName(BatchFile);
}

void TSimpleBatchFileCreateDlg::ReadEdits() {
  SessionFile = edtSessionFile->FileName();
  LogFile = edtLogFile->FileName();
  BatchFile = edtBatchFile->FileName();
}

bool TSimpleBatchFileCreateDlg::Execute() {
  // Cleared before the modal loop, so a dialog run a second time does not report the earlier run's
  // result.
  Created = false;
  exec();
  return Created;
}

void TSimpleBatchFileCreateDlg::BtnOKClick() {
  // The base works on the names the boxes show now, including any the user changed.
  ReadEdits();
  // When OkPressed refuses, the dialog stays open so the names can be corrected.
  if (!OkPressed()) return;
  // The script as written, for the user to check.
  TLogViewerForm viewer(this);
  viewer.setWindowTitle(QString::fromStdString(GetOptions().BatchFile));
  viewer.OpenFile(QString::fromStdString(GetOptions().BatchFile), false);
  viewer.exec();
  accept();
}

void TSimpleBatchFileCreateDlg::BtnScheduleTaskClick() {
  ReadEdits();
  // When SchedulePressed refuses, the dialog stays open.
  if (SchedulePressed()) accept();
}

void TSimpleBatchFileCreateDlg::BtnCancelClick() {
  CancelPressed();
  reject();
}

void TSimpleBatchFileCreateDlg::Register() {
  // The maker is called with the options it is given, and the active window at that moment becomes
  // the parent.
  SetBatchFileDialogMaker([](std::unique_ptr<TBatchOptions> options) -> std::unique_ptr<IBatchFileDialog> {
    return std::make_unique<TSimpleBatchFileCreateDlg>(std::move(options), QApplication::activeWindow());
  });
}
