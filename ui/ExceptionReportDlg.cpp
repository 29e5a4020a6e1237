/*
 * Builds the error-report dialog and runs it around one TExceptionReport. ShowExceptionReport
 * first captures the failed window into a file and creates the dialog. It then calls SetMessage,
 * sets SystemInfo, calls SetScreenshotFile and last calls Prepare, which reads all of these to
 * fill the controls. Each checkbox change, copy, save and send calls UpdateReportText first, so
 * Report's include flags and the shown text match what goes out. SendReport posts a copy of the
 * report through RunInBackground while the dialog is disabled, and busy_ blocks a second send and
 * closing while the post runs.
 */
#include "ui/ExceptionReportDlg.h"

#include "core/AppSettings.h"
#include "core/DebugHelper.h"
#include "core/Log.h"
#include "core/Prompter.h"
#include "core/WebService.h"
#include "platform/http/HttpClient.h"
#include "platform/rtl/Exception.h"
#include "ui/BackgroundWork.h"
#include "ui/LinkLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>
#include <new>

namespace {

QPlainTextEdit* ReadOnlyMemo(QWidget* parent, const char* name) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setReadOnly(true);
  // The scroll bar always shows, so the memo keeps its width whatever the length of its text.
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return memo;
}

} // namespace

TExceptionReportDlg::TExceptionReportDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("ExceptionReportDlg");
  setWindowTitle("Error Message");
  memMessage = ReadOnlyMemo(this, "memMessage");
  memMessage->setMaximumHeight(120);
  LblLink = new TLinkLabel(this);
  LblLink->setObjectName("LblLink");
  // Prepare shows it only when ClassifyLink gives an address.
  LblLink->hide();
  LblNotify = new TLinkLabel(this);
  LblNotify->setObjectName("LblNotify");
  LblNotify->setText("Report error and search the solution");
  LblNotify->SetOpensAddress(false); // it sends the report, as "Send Report" does
  LblService = new QLabel(this);
  LblService->setObjectName("LblService");
  // Plain text, so the endpoint shown here is never read as markup.
  LblService->setTextFormat(Qt::PlainText);
  LblService->setWordWrap(true);
  ChkScreenshot = new QCheckBox("Include Screenshot", this);
  ChkScreenshot->setObjectName("ChkScreenshot");
  ChkScreenshot->setChecked(true);
  ImgScreenshot = new TLinkLabel(this);
  ImgScreenshot->setObjectName("ImgScreenshot");
  ImgScreenshot->SetOpensAddress(false); // the picture opens in the user's viewer
  ImgScreenshot->setAlignment(Qt::AlignCenter);
  ChkLog = new QCheckBox("Include Log", this);
  ChkLog->setObjectName("ChkLog");
  ChkLog->setChecked(true);
  MemLog = ReadOnlyMemo(this, "MemLog");
  MemReport = ReadOnlyMemo(this, "MemReport");
  LblLogFile = new QLabel(this);
  LblLogFile->setObjectName("LblLogFile");
  LblLogFile->setTextFormat(Qt::PlainText);
  LblLogFile->setWordWrap(true);
  LblLogFile->setTextInteractionFlags(Qt::TextSelectableByMouse);

  OKBtn = new QPushButton("Send Report", this);
  OKBtn->setObjectName("OKBtn");
  BtnCopy = new QPushButton("Copy Report", this);
  BtnCopy->setObjectName("BtnCopy");
  BtnSave = new QPushButton("Save Report...", this);
  BtnSave->setObjectName("BtnSave");
  CancelBtn = new QPushButton("Close", this);
  CancelBtn->setObjectName("CancelBtn");
  // Enter closes the dialog; sending always takes a deliberate click.
  CancelBtn->setDefault(true);
  // Without this the button could become the default while it has focus and take the Enter key.
  OKBtn->setAutoDefault(false);

  connect(ChkLog, &QCheckBox::toggled, this, &TExceptionReportDlg::ChkLogClick);
  connect(ChkScreenshot, &QCheckBox::toggled, this, &TExceptionReportDlg::ChkScreenshotClick);
  connect(OKBtn, &QPushButton::clicked, this, &TExceptionReportDlg::OKBtnClick);
  connect(LblNotify, &TLinkLabel::clicked, this, &TExceptionReportDlg::LblNotifyClick);
  connect(BtnCopy, &QPushButton::clicked, this, &TExceptionReportDlg::BtnCopyClick);
  connect(BtnSave, &QPushButton::clicked, this, &TExceptionReportDlg::BtnSaveClick);
  connect(ImgScreenshot, &TLinkLabel::clicked, this, &TExceptionReportDlg::ImgScreenshotClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TExceptionReportDlg::reject);

  auto* checks = new QHBoxLayout;
  checks->addWidget(ChkScreenshot);
  checks->addWidget(ChkLog);
  checks->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BtnCopy);
  buttons->addWidget(BtnSave);
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memMessage);
  layout->addWidget(LblLink);
  layout->addWidget(LblNotify, 0, Qt::AlignLeft); // clickable on its words only
  layout->addWidget(LblService);
  layout->addLayout(checks);
  layout->addWidget(ImgScreenshot);
  layout->addWidget(MemLog);
  layout->addWidget(new QLabel("The report as it would be sent:", this));
  // The report text takes all spare height.
  layout->addWidget(MemReport, 1);
  layout->addWidget(LblLogFile);
  layout->addLayout(buttons);
  resize(640, 720);

  // The log is read when the dialog is made, so later log lines do not enter this report.
  Report.LogText = TDebugHelper::GetLogText();
  Report.ErrorLogFile = GetExceptionLogFileName();
}

void TExceptionReportDlg::SetMessage(const std::string& message) {
  Report.Message = message;
}

void TExceptionReportDlg::SetScreenshotFile(const std::string& fileName) {
  Report.ScreenshotFile = fileName;
  QPixmap picture;
  // The file must load as a picture; if it does not, its name is dropped from the report and the
  // check box is disabled, so SendsScreenshot stays false.
  if (!fileName.empty() && picture.load(QString::fromStdString(fileName))) {
    // The preview fits within 320x200 and keeps the aspect ratio; the file itself is what gets
    // sent.
    ImgScreenshot->setPixmap(picture.scaled(320, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ChkScreenshot->setChecked(true);
    ChkScreenshot->setEnabled(true);
  } else {
    Report.ScreenshotFile.clear();
    ImgScreenshot->clear();
    ChkScreenshot->setChecked(false);
    ChkScreenshot->setEnabled(false);
  }
}

void TExceptionReportDlg::Prepare() {
  memMessage->setPlainText(QString::fromStdString(TExceptionReport::Classify(Report.Message)));
  const std::string link = TExceptionReport::ClassifyLink(Report.Message);
  LblLink->setText(QString::fromStdString(link));
  LblLink->setVisible(!link.empty());
  MemLog->setPlainText(QString::fromStdString(Report.LogText));
  LblLogFile->setText(
      QString::fromStdString("The error log of this program is kept in " + Report.ErrorLogFile));
  // Without an endpoint neither sending control is shown, which leaves copy and save.
  const bool canSend = TExceptionReport::CanSend();
  OKBtn->setVisible(canSend);
  LblNotify->setVisible(canSend);
  if (canSend)
    LblService->setText(QString::fromStdString(
        "The link above and \"Send Report\" post the text below to " +
        platform::http::UrlForDisplay(TExceptionReport::EndpointUrl()) + ". Nothing is sent otherwise."));
  else
    LblService->setText("No error-report service is configured. Copy or save the report to pass it on.");
  // Both handlers run once to set visibility from the check boxes and to write the first report
  // text into MemReport.
  ChkScreenshotClick();
  ChkLogClick();
}

void TExceptionReportDlg::UpdateReportText() {
  // Copies the check boxes into Report before rendering; every method that hands the report out
  // calls this first.
  Report.IncludeLog = ChkLog->isChecked();
  Report.IncludeScreenshot = ChkScreenshot->isChecked();
  MemReport->setPlainText(QString::fromStdString(Report.ReportText()));
}

void TExceptionReportDlg::ChkLogClick() {
  MemLog->setVisible(ChkLog->isChecked());
  UpdateReportText();
}

void TExceptionReportDlg::ChkScreenshotClick() {
  ImgScreenshot->setVisible(ChkScreenshot->isChecked());
  UpdateReportText();
}

void TExceptionReportDlg::SendReport() {
  // A call while a post runs, or with no service, does nothing and leaves Sent as it was.
  if (busy_ || !TExceptionReport::CanSend()) return;
  UpdateReportText();
  busy_ = true;
  // The whole dialog is disabled, so no control changes Report during the post; busy_ holds off
  // reject() meanwhile.
  setEnabled(false);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  std::string failure;
  try {
    // The background work reads this local copy, not the dialog's Report.
    const TExceptionReport report = Report;
    RunInBackground([&report] { report.Send(); });
    // Reached only when Send returned without raising, that is after a 2xx answer.
    Sent = true;
    // What was sent is not sent again with the next report.
    if (Report.IncludeLog) TDebugHelper::Clear();
  } catch (const std::exception& e) {
    // The exception goes through RethrowIfOutOfMemory first; otherwise its text is kept as the
    // failure.
    RethrowIfOutOfMemory(e);
    failure = e.what();
  }
  // The cursor, the enabled state and busy_ are restored after either path through the try.
  QApplication::restoreOverrideCursor();
  setEnabled(true);
  busy_ = false;
  // The dialog stays open (the caller closes it only after a post that went), so that the report
  // is not lost with the message.
  if (!failure.empty())
    ShowMessage(failure + "\r\n\r\nThe report was not sent. \"Copy Report\" or \"Save Report...\" keeps it.",
                TPromptKind::Error);
}

void TExceptionReportDlg::OKBtnClick() {
  SendReport();
  // Accepts only after a successful post; after a failure Sent stays false and the dialog stays
  // open.
  if (Sent) accept();
}

void TExceptionReportDlg::LblNotifyClick() {
  // The same report as the button's. A failed post leaves the dialog open, so that the report
  // can still be copied or saved.
  LblNotify->setCursor(Qt::BusyCursor);
  SendReport();
  // The pointing cursor comes back whatever the outcome of the post.
  LblNotify->setCursor(Qt::PointingHandCursor);
  if (Sent) accept();
}

void TExceptionReportDlg::BtnCopyClick() {
  UpdateReportText();
  // The clipboard gets the same text that MemReport shows.
  QApplication::clipboard()->setText(QString::fromStdString(Report.ReportText()));
}

void TExceptionReportDlg::BtnSaveClick() {
  UpdateReportText();
  TFileDialogRequest request;
  request.Kind = TFileDialogKind::Save;
  request.Caption = "Save Report";
  request.Filter = "Text files (*.txt);;All files (*)";
  request.DefaultExt = "txt";
  request.InitialPath = GetLastOpenFolder() + "error_report.txt";
  std::string path;
  // A cancelled or empty choice saves nothing.
  if (!Prompter().ChoosePath(request, path) || path.empty()) return;
  try {
    // A write error is shown, and the dialog stays open so the report is kept.
    Report.SaveToFile(path);
  } catch (const std::exception& e) {
    ShowMessage(e.what(), TPromptKind::Error);
  }
}

void TExceptionReportDlg::ImgScreenshotClick() {
  // The name is empty when the picture did not load, and then there is nothing to open.
  if (!Report.ScreenshotFile.empty())
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(Report.ScreenshotFile)));
}

void TExceptionReportDlg::reject() {
  if (busy_) return; // the post is still under way
  QDialog::reject();
}

QWidget* TExceptionReportDlg::FailedWindow() {
  // The window the user worked in when it failed: the modal one that holds the input (a wizard
  // page, a dialog) before the active one, which may be none (a run on its worker thread reports
  // while no window is active) or the main window behind a dialog; the main window last.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) return modal;
  if (QWidget* active = QApplication::activeWindow(); active && active->isVisible()) return active;
  QWidget* main = nullptr;
  // When several main windows are visible, the last one listed wins.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) main = w;
  return main;
}

bool TExceptionReportDlg::CaptureScreenshot(const std::string& fileName) {
  QWidget* window = FailedWindow();
  // The old picture is removed first, so a failed capture leaves no picture from an earlier report
  // to show or send.
  QFile::remove(QString::fromStdString(fileName));
  if (!window) return false;
  // Our own window's pixels only: other programs on the screen are none of the report's business.
  const QPixmap picture = window->grab();
  // Saved as JPEG at quality 70; false when the grab is empty or the save fails.
  return !picture.isNull() && picture.save(QString::fromStdString(fileName), "JPG", 70);
}

void ShowExceptionReport(const std::string& message, const std::string& systemInfo) {
  // Guards against a second report for an error raised while this dialog runs its event loop.
  static bool showing = false;
  if (showing) {
    TLog::GetGlobalLogger()->Error("Another error while the error report was open: " + message);
    return;
  }
  showing = true;
  bool sent = false;
  try {
    // Every report uses this same file name; SaveToFile copies the picture, so a saved report
    // keeps its own.
    const std::string shot = GetAppDataDir() + "screenshot.jpg";
    const bool captured = TExceptionReportDlg::CaptureScreenshot(shot);
    TExceptionReportDlg dlg;
    dlg.SetMessage(message);
    dlg.Report.SystemInfo = systemInfo;
    // An empty name after a failed capture makes SetScreenshotFile disable the screenshot option.
    dlg.SetScreenshotFile(captured ? shot : std::string());
    dlg.Prepare();
    dlg.exec();
    sent = dlg.Sent;
  } catch (...) {
    // The flag is reset before rethrowing, so a failure while building the dialog does not block
    // every later report.
    showing = false;
    throw;
  }
  showing = false;
  // The thanks come only after the dialog has closed, and only when a post was accepted.
  if (sent) ShowMessage("Thanks for your report.");
}
