/*
 * Builds the wizard page that downloads a workbook from a URL into a local file, and hands both
 * names to the session's file source options. The constructor points the downloader's display at a
 * progress monitor that drives the bar and labels. Typing a URL proposes a Save To name; Save File
 * passes the trimmed URL and file to the downloader. Check lets the wizard go on only when the
 * file exists and the bar has reached its maximum.
 */
#include "ui/OpenUrlDlg.h"

#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"
#include "source/FileDownloader.h"
#include "source/FileSourceOptions.h"
#include "source/TextFileHelpers.h"
#include "source/WorkbookFileKinds.h"
#include "ui/FileNameEdit.h"
#include "ui/FormHelpers.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shows the message, then moves focus to the field at fault so the user can correct it at once.
void Fail(const std::string& message, QWidget* focus) {
  ShowMessage(message);
  TrySetFocus(focus);
}

// Plain text, so a URL or file name holding angle brackets is shown as typed rather than read as
// markup.
QLabel* WrappingLabel(const char* name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  return l;
}

} // namespace

TOpenUrlDlg::TOpenUrlDlg(const std::string& sourceType, QWidget* parent)
    : TWizardDlg(parent), SourceType(sourceType) {
  setObjectName("TOpenUrlDlg");
  edtUrl = new QLineEdit(this);
  edtUrl->setObjectName("edtUrl");
  edtUrl->setPlaceholderText("https://");
  edtSaveToFileName = new TFileNameEdit(TFileDialogKind::Save, this);
  edtSaveToFileName->setObjectName("edtSaveToFileName");
  edtSaveToFileName->Caption = "Save To";
  edtSaveToFileName->Filter = WorkbookFileFilter();
  btnSaveFile = new QPushButton(tr("Save File"), this);
  btnSaveFile->setObjectName("btnSaveFile");
  btnStopSave = new QPushButton(tr("Stop"), this);
  btnStopSave->setObjectName("btnStopSave");
  btnStopSave->setToolTip(tr("Stop Save"));
  btnStopSave->setEnabled(false);
  pgSaveFile = new QProgressBar(this);
  pgSaveFile->setObjectName("pgSaveFile");
  pgSaveFile->setTextVisible(false);
  pgSaveFile->setValue(0);
  lblPercent = new QLabel(this);
  lblPercent->setObjectName("lblPercent");
  lblPercent->setMinimumWidth(lblPercent->fontMetrics().horizontalAdvance("100 %") + 8);
  lblMessage = WrappingLabel("lblMessage", this);
  lblNotify = WrappingLabel("lblNotify", this);

  auto* box = new QGroupBox(tr("Download"), pnlClient);
  auto* form = new QFormLayout(box);
  form->addRow(tr("Url:"), edtUrl);
  form->addRow(tr("Save To: "), edtSaveToFileName);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnSaveFile);
  buttons->addWidget(btnStopSave);
  buttons->addStretch(1);
  form->addRow(buttons);
  auto* bar = new QHBoxLayout;
  bar->addWidget(pgSaveFile, 1);
  bar->addWidget(lblPercent);
  form->addRow(bar);
  form->addRow(lblMessage);
  form->addRow(lblNotify);
  ClientLayout->addWidget(box);
  ClientLayout->addStretch(1);

  // The monitor writes into these widgets; handing it to the downloader is what makes a download
  // move the bar and labels.
  ProgressMonitor.SetControls(pgSaveFile, lblMessage, lblNotify, lblPercent);
  ProgressMonitor.UnitText = "bytes";
  Downloader.Display = &ProgressMonitor;

  connect(edtUrl, &QLineEdit::textChanged, this, [this] { edtUrlChange(); });
  connect(btnSaveFile, &QPushButton::clicked, this, [this] { btnSaveFileClick(); });
  connect(btnStopSave, &QPushButton::clicked, this, [this] { btnStopSaveClick(); });
}

TOpenUrlDlg::~TOpenUrlDlg() {
  // Downloader is declared before ProgressMonitor, so it is destroyed after it; clearing Display
  // here keeps it from pointing at a destroyed monitor.
  Downloader.Display = nullptr;
}

std::string TOpenUrlDlg::Url() const {
  return edtUrl->text().toStdString();
}

std::string TOpenUrlDlg::FileName() const {
  return edtSaveToFileName->FileName();
}

void TOpenUrlDlg::InitPage(const TPageEntry& entry) {
  SourceOptions = entry.FileSource;
  // The page works only on a file source; without one it throws before touching any field.
  if (!SourceOptions) throw Exception("Open Url: the session's source is not a file");
  edtUrl->setFocus(); // what a user fills first
  if (!entry.FromSession) return;
  // Setting the URL fires textChanged, which proposes a fresh Save To name; the session's own file
  // is set afterwards so it wins over that proposal.
  edtUrl->setText(QString::fromStdString(SourceOptions->SourceUrl));
  if (!SourceOptions->SourceUrl.empty()) edtSaveToFileName->SetFileName(SourceOptions->SourceFile);
}

void TOpenUrlDlg::SaveToSession() {
  SourceOptions->SourceUrl = platform::rtl::Trim(Url());
  SourceOptions->SetSourceFile(platform::rtl::Trim(FileName()));
}

bool TOpenUrlDlg::CanLeave() const {
  // The page and its downloader must outlive the transfer: Stop first.
  return !Downloader.IsRunning();
}

std::string TOpenUrlDlg::UrlFileName(const std::string& url) {
  // The name is the last part of the path; a query or fragment names no file.
  const std::string path = url.substr(0, url.find_first_of("?#"));
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash + 1 == path.size()) return "a";
  std::string name = RemoveFileExt(ExtractUrlFileName(url));
  return name.empty() ? "a" : name;
}

std::string TOpenUrlDlg::UrlFileExt(const std::string& url) const {
  // The URL's own extension when a reader takes it (book.xlsx stays .xlsx: the readers know a
  // file by its extension too), else the source kind's.
  const std::string ext = platform::rtl::LowerCase(platform::rtl::ExtractFileExt(ExtractUrlFileName(url)));
  // A size above one skips an empty or bare-dot extension. With .xlsx the mask *.xlsx matches and
  // xlsx is returned; with no matching mask an Excel source gives xls and any other source type
  // gives its own name in lower case.
  if (ext.size() > 1)
    for (const std::string& mask : WorkbookFileMasks())
      if (mask == "*" + ext) return ext.substr(1);
  return SourceType == "Excel" ? "xls" : platform::rtl::LowerCase(SourceType);
}

// Runs on each edit of the URL, also when InitPage sets it. Progress is kept while a download runs
// so its bar is not blanked mid-transfer; the Save To name is replaced each time, so a name typed
// by hand is lost when the URL is edited later.
void TOpenUrlDlg::edtUrlChange() {
  // A new address has nothing downloaded yet: the last download's bar and "Download Complete."
  // go.
  if (!Downloader.IsRunning()) ProgressMonitor.Reset();
  // Beside the user's sessions (else in the home folder), where a saved session that reads the
  // download finds it; never in the program's settings folder.
  edtSaveToFileName->SetFileName(GetLastSessionFolder() + UrlFileName(Url()) + "." + UrlFileExt(Url()));
}

// Both checks use trimmed text, so a field of spaces counts as empty; the first empty field gets
// the message and the focus.
bool TOpenUrlDlg::CheckInputs() {
  if (platform::rtl::Trim(Url()).empty()) {
    Fail("Please enter URL.", edtUrl);
    return false;
  }
  if (platform::rtl::Trim(FileName()).empty()) {
    Fail("Please enter \"Save To\" filename.", edtSaveToFileName);
    return false;
  }
  return true;
}

bool TOpenUrlDlg::CheckDownload() {
  if (!CheckInputs()) return false;
  const std::string file = platform::rtl::Trim(FileName());
  if (!platform::rtl::FileExists(file)) {
    Fail("File " + file + " not exists.", edtSaveToFileName);
    return false;
  }
  // A maximum of zero or less counts as no measured download; otherwise the bar must be full, so
  // 600 of 1000 bytes fails.
  if (pgSaveFile->maximum() <= 0 || pgSaveFile->value() < pgSaveFile->maximum()) {
    Fail("Download not complete, please try again.", edtSaveToFileName);
    return false;
  }
  return true;
}

void TOpenUrlDlg::btnSaveFileClick() {
  if (Downloader.IsRunning() || !CheckInputs()) return;
  btnSaveFile->setEnabled(false);
  btnStopSave->setEnabled(true);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  const std::string url = platform::rtl::Trim(Url());
  const std::string file = platform::rtl::Trim(FileName());
  // Save stays off and Stop on for the span of this call; the override cursor set above is
  // restored after it, keeping the two calls paired.
  Guard([&] { Downloader.Run(url, file); });
  QApplication::restoreOverrideCursor();
  btnSaveFile->setEnabled(true);
  btnStopSave->setEnabled(false);
}

void TOpenUrlDlg::btnStopSaveClick() {
  Downloader.Stop();
}
