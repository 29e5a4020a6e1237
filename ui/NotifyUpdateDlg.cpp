#include "ui/NotifyUpdateDlg.h"

#include "core/AppSettings.h"
#include "core/ProductInfo.h"
#include "ui/LinkLabel.h"
#include "ui/UpdateChecker.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

void ShowModal(TNotifyUpdateDlg& dlg) {
  dlg.exec();
}

// "Check Update" waits for the answer of a check under way.
bool& CheckNowWaiting() {
  static bool waiting = false;
  return waiting;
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

void TNotifyUpdateDlg::ShowResult(const TUpdateChecker& checker) {
  if (checker.UpdateAvailable)
    ShowUpdate(checker);
  else if (checker.CheckFailed)
    ShowCouldNotCheck(checker);
  else
    ShowUpToDate(checker);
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

namespace {

// Calls Then once the modal dialog in front (the logon at start-up) is gone, or at once when
// none stands in front: two modal dialogs are never shown over each other.
void WhenNoModalDialog(const QPointer<QWidget>& parent, const std::function<void()>& then) {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal) {
    then();
    return;
  }
  // Asked again once that dialog has been hidden or destroyed (whichever comes first).
  class TWatch : public QObject {
  public:
    TWatch(QWidget* modal, std::function<void()> again) : QObject(modal), Again(std::move(again)) {
      modal->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Hide && Fire()) deleteLater();
      return false;
    }
    ~TWatch() override { Fire(); }
    // Asks again after the dialog's own handling of its end; false when it has asked already.
    bool Fire() {
      if (!Again) return false;
      std::function<void()> again = std::move(Again);
      Again = nullptr;
      QTimer::singleShot(0, qApp, again);
      return true;
    }
    std::function<void()> Again;
  };
  new TWatch(modal, [parent, then] { WhenNoModalDialog(parent, then); });
}

} // namespace

void TNotifyUpdateDlg::AutoCheck(QWidget* parent) {
  TUpdateChecker& checker = TUpdateChecker::GetInstance();
  if (!checker.ShouldCheck() || !checker.StartCheck()) return;
  // When the parent window has closed before the answer came, the answer is dropped.
  const bool hadParent = parent != nullptr;
  QPointer<QWidget> owner(parent);
  checker.WhenAnswered([owner, hadParent] {
    TUpdateChecker& checker = TUpdateChecker::GetInstance();
    if ((hadParent && !owner) || !checker.UpdateAvailable) return;
    // "Check Update" asked meanwhile and shows this answer itself.
    if (CheckNowWaiting()) return;
    WhenNoModalDialog(owner, [owner, hadParent] {
      if (hadParent && !owner) return;
      TNotifyUpdateDlg dlg(owner);
      dlg.setWindowTitle("Upgrade Notify");
      dlg.ShowUpdate(TUpdateChecker::GetInstance());
      ShowModal(dlg);
    });
  });
}

void TNotifyUpdateDlg::CheckNow(QWidget* parent) {
  TUpdateChecker& checker = TUpdateChecker::GetInstance();
  if (CheckNowWaiting()) return; // one question at a time
  // A check already under way (the automatic one) is simply awaited.
  checker.StartCheck();
  const bool waits = checker.IsCheckRunning();
  if (waits) {
    CheckNowWaiting() = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
  }
  QPointer<QWidget> owner(parent);
  const bool hadParent = parent != nullptr;
  checker.WhenAnswered([owner, hadParent, waits] {
    if (waits) {
      QApplication::restoreOverrideCursor();
      CheckNowWaiting() = false;
    }
    if (hadParent && !owner) return;
    TUpdateChecker& checker = TUpdateChecker::GetInstance();
    TNotifyUpdateDlg dlg(owner);
    dlg.setWindowTitle("Check Update");
    dlg.ShowResult(checker);
    ShowModal(dlg);
  });
}
