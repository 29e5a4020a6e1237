#pragma once
// Product name, platform, version and the maker's home page.
#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBoxDialog : public QDialog {
  Q_OBJECT
public:
  explicit TAboutBoxDialog(QWidget* parent = nullptr);
  QLabel* ProgramIcon;
  QLabel* ProductName;
  QLabel* VersionLabel;
  QLabel* Copyright;
  QLabel* Comments;
  QLabel* HyperType;
  QLabel* HyperLink;
  QPushButton* OKButton;

  void HyperLinkClick();
};
