#include "ui/NotifyUpdateDlg.h"

#include "core/AppSettings.h"
#include "core/ProductInfo.h"
#include "ui/LinkLabel.h"
#include "ui/UpdateChecker.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

constexpr int PollMs = 50;

void ShowModal(TNotifyUpdateDlg& dlg) {
  dlg.exec();
}

} // namespace

TNotifyUpdateDlg::TNotifyUpdateDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("NotifyUpdateDlg");
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setFrameShape(QFrame::StyledPanel);
  lblHeader = new QLabel(Bevel1);
  lblHeader->setObjectName("lblHeader");
  lblNotify = new QLabel(Bevel1);
  lblNotify->setObjectName("lblNotify");
  lblLink = new TLinkLabel(Bevel1);
  lblLink->setObjectName("lblLink");
  for (QLabel* l : {lblHeader, lblNotify}) {
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
  }
  QFont big = lblHeader->font();
  big.setPointSize(13);
  lblHeader->setFont(big);

  auto* frameLayout = new QVBoxLayout(Bevel1);
  frameLayout->addWidget(lblHeader);
  frameLayout->addWidget(lblNotify);
  frameLayout->addWidget(lblLink);

  chkNotShow = new QCheckBox("Do not remind me again", this);
  chkNotShow->setObjectName("chkNotShow");
  btnClose = new QPushButton("Close", this);
  btnClose->setObjectName("btnClose");
  btnClose->setDefault(true);
  connect(chkNotShow, &QCheckBox::clicked, this, &TNotifyUpdateDlg::chkNotShowClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(chkNotShow);
  bottom->addStretch();
  bottom->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Bevel1);
  layout->addLayout(bottom);
}

namespace {
// A header as wide as its text (up to a limit), so that a version number stays on its line.
void FitHeader(QLabel* header) {
  const int width = header->fontMetrics().horizontalAdvance(header->text()) + 8;
  header->setMinimumWidth(std::min(width, 640));
}
} // namespace

void TNotifyUpdateDlg::ShowUpdate(const TUpdateChecker& checker) {
  lblHeader->setText(QString("Updates are available for %1, version %2")
                         .arg(ProductName, QString::fromStdString(checker.LatestVersion)));
  lblNotify->setText("Please download and install latest version from ");
  lblLink->setText(QString::fromStdString(TUpdateChecker::DownloadPageUrl()));
  FitHeader(lblHeader);
}

void TNotifyUpdateDlg::ShowUpToDate(const TUpdateChecker& checker) {
  lblHeader->setText(QString("This is the latest version (%1) of %2")
                         .arg(QString::fromStdString(checker.CurrentVersion), ProductName));
  lblNotify->setText("You can see update news on this page: ");
  lblLink->setText(QString::fromStdString(TUpdateChecker::UpdateNewsUrl()));
  FitHeader(lblHeader);
}

void TNotifyUpdateDlg::ShowCouldNotCheck(const TUpdateChecker& checker) {
  lblHeader->setText(QString("%1 could not check for updates: %2")
                         .arg(ProductName, QString::fromStdString(checker.FailureText)));
  lblNotify->setText("You can see update news on this page: ");
  lblLink->setText(QString::fromStdString(TUpdateChecker::UpdateNewsUrl()));
  FitHeader(lblHeader);
}

void TNotifyUpdateDlg::chkNotShowClick() {
  WriteAppSetting("NotNotifyUpdate", chkNotShow->isChecked() ? "-1" : "0");
}

bool TNotifyUpdateDlg::CheckAvailable() {
  return TUpdateChecker::IsConfigured();
}

void TNotifyUpdateDlg::AutoCheck(QWidget* parent) {
  TUpdateChecker& checker = TUpdateChecker::GetInstance();
  if (!checker.ShouldCheck() || !checker.StartCheck()) return;
  // The watch lives with the parent window: when that closes first, the answer is dropped.
  auto* watch = new QTimer(parent ? static_cast<QObject*>(parent) : qApp);
  watch->setInterval(PollMs);
  auto answered = std::make_shared<bool>(false);
  QObject::connect(watch, &QTimer::timeout, watch, [watch, answered, parent = QPointer<QWidget>(parent)] {
    TUpdateChecker& checker = TUpdateChecker::GetInstance();
    if (!*answered) {
      // "Check Update" may have taken the answer meanwhile and shown it already.
      const bool mine = checker.IsCheckRunning();
      if (mine && !checker.FinishCheck()) return;
      if (!mine || !checker.UpdateAvailable) {
        watch->stop();
        watch->deleteLater();
        return;
      }
      *answered = true;
    }
    // The notice waits while another dialog (the logon at start-up) stands in front.
    if (QApplication::activeModalWidget()) return;
    watch->stop();
    watch->deleteLater();
    TNotifyUpdateDlg dlg(parent);
    dlg.setWindowTitle("Upgrade Notify");
    dlg.ShowUpdate(checker);
    ShowModal(dlg);
  });
  watch->start();
}

void TNotifyUpdateDlg::CheckNow(QWidget* parent) {
  TUpdateChecker& checker = TUpdateChecker::GetInstance();
  // A check already under way (the automatic one) is simply awaited.
  checker.StartCheck();
  if (checker.IsCheckRunning()) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    QEventLoop loop;
    QTimer watch;
    watch.setInterval(PollMs);
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
      if (checker.FinishCheck()) loop.quit();
    });
    watch.start();
    loop.exec();
    QApplication::restoreOverrideCursor();
  }
  TNotifyUpdateDlg dlg(parent);
  dlg.setWindowTitle("Check Update");
  if (checker.UpdateAvailable)
    dlg.ShowUpdate(checker);
  else if (checker.CheckFailed)
    dlg.ShowCouldNotCheck(checker);
  else
    dlg.ShowUpToDate(checker);
  ShowModal(dlg);
}
