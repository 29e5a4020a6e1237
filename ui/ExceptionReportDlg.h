#pragma once
// The error-report dialog: the error as the user should read it, the debug log, a picture of
// our own window, and the exact text of the report. Without a configured report service it
// offers to copy or save that text; with one, "Send Report" and the link "Report error and search
// the solution" post it, and nothing leaves the machine unless the user clicks one of them.
#include "ui/ExceptionReport.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TLinkLabel;

class TExceptionReportDlg : public QDialog {
  Q_OBJECT
public:
  explicit TExceptionReportDlg(QWidget* parent = nullptr);

  QPlainTextEdit* memMessage;
  TLinkLabel* LblLink;
  TLinkLabel* LblNotify; // the link that sends, only with a report service
  QLabel* LblService;    // what sending does, or that there is no service
  QCheckBox* ChkScreenshot;
  TLinkLabel* ImgScreenshot; // a click shows the picture in the user's viewer
  QCheckBox* ChkLog;
  QPlainTextEdit* MemLog;
  QPlainTextEdit* MemReport; // the exact text of the report
  QLabel* LblLogFile;
  QPushButton* OKBtn; // "Send Report", only with a report service
  QPushButton* BtnCopy;
  QPushButton* BtnSave;
  QPushButton* CancelBtn;

  bool Sent = false;
  TExceptionReport Report;

  void SetMessage(const std::string& message);
  // Shows the picture when the file was written for this report; none otherwise.
  void SetScreenshotFile(const std::string& fileName);
  // Fills the controls from the report.
  void Prepare();
  // Posts the report while the windows stay alive; a failure is shown, saying that the report was
  // not sent and that Copy or Save keeps it, and nothing counts as sent.
  void SendReport();

  // Takes a picture of the window of this program that failed (never of the screen) into
  // FileName; false when there is no window or it could not be written.
  static bool CaptureScreenshot(const std::string& fileName);
  // The window that failed: the modal one, else the active one, else the main window; null when
  // none is shown.
  static QWidget* FailedWindow();

private slots:
  void ChkLogClick();
  void ChkScreenshotClick();
  void OKBtnClick();
  void LblNotifyClick();
  void BtnCopyClick();
  void BtnSaveClick();
  void ImgScreenshotClick();

private:
  void UpdateReportText();
  bool busy_ = false;

protected:
  void reject() override;
};

// Shows the error report for an exception's message with the application's system facts (its
// GetSystemInfo: the platform, and the version of each server logged on to): takes the picture,
// shows the dialog modally, and thanks the user after a report was sent. An error while the
// dialog is already showing is only logged.
void ShowExceptionReport(const std::string& message, const std::string& systemInfo = GetPlatformName());
