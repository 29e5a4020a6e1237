#pragma once
// The result of an update check: a newer version with the link to its download page, this
// version being the latest, or that the check could not be made. "Do not remind me again"
// switches the automatic check off.
#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class TLinkLabel;
class TUpdateChecker;

class TNotifyUpdateDlg : public QDialog {
  Q_OBJECT
public:
  explicit TNotifyUpdateDlg(QWidget* parent = nullptr);

  QFrame* Bevel1;
  QLabel* lblHeader;
  QLabel* lblNotify;
  TLinkLabel* lblLink;
  QCheckBox* chkNotShow;
  QPushButton* btnClose;

  void ShowUpdate(const TUpdateChecker& checker);
  void ShowUpToDate(const TUpdateChecker& checker);
  void ShowCouldNotCheck(const TUpdateChecker& checker);
  // The one of the three that the checker's answer calls for.
  void ShowResult(const TUpdateChecker& checker);

  // Whether the windows offer "Check Update" at all: only with a configured service.
  static bool CheckAvailable();
  // Starts the automatic check when it is due and returns at once; when the answer names a
  // newer version, "Upgrade Notify" shows it (after a modal dialog in front has gone). Failures
  // stay silent. Parent parents the dialog; once it is gone, the answer is dropped.
  static void AutoCheck(QWidget* parent);
  // Starts a check (or waits for the one under way) and returns at once; the result is shown
  // when the answer comes, the windows going on meanwhile.
  static void CheckNow(QWidget* parent);

private slots:
  void chkNotShowClick();
};
