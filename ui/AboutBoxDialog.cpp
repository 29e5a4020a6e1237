#include "ui/AboutBoxDialog.h"

#include "core/AppSettings.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

TAboutBoxDialog::TAboutBoxDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBoxDialog");
  setWindowTitle(tr("About"));
  ProgramIcon = new QLabel(this);
  ProgramIcon->setObjectName("ProgramIcon");
  QIcon icon = QApplication::windowIcon();
  // A program without a window icon still gets a picture: the style's computer icon.
  if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_ComputerIcon);
  ProgramIcon->setPixmap(icon.pixmap(64, 64));
  // Plain-text labels show characters such as '<' as they are instead of reading them as markup.
  auto plain = [this](const QString& text, const char* name) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    return l;
  };
  ProductName = plain(QString::fromStdString("Tabulon (" + GetPlatformName() + ")"), "ProductName");
  QFont f = ProductName->font();
  f.setBold(true);
  // Bold and 1.3 times the label's size: a 9-point font becomes 11.7 points.
  f.setPointSizeF(f.pointSizeF() * 1.3);
  ProductName->setFont(f);
  // The version parts are written here, giving "Version 4.5 (Release 2 Build 220321)".
  VersionLabel =
      plain(QString("Version %1.%2 (Release %3 Build %4)").arg("4", "5", "2", "220321"), "VersionLabel");
  Copyright = plain(tr("Copyright (C) the Tabulon developers"), "Copyright");
  Comments = plain(tr("Imports spreadsheet workbooks into MySQL and MariaDB tables."), "Comments");
  Comments->setWordWrap(true);
  HyperType = plain(tr("HomePage:"), "HyperType");
  const QString home = QString::fromStdString(ReadAppSetting("HomePage"));
  HyperLink = new QLabel(this);
  HyperLink->setObjectName("HyperLink");
  HyperLink->setTextFormat(Qt::RichText);
  // The address is escaped so that it is shown literally; the "#" href means Qt follows nothing by
  // itself and only linkActivated acts.
  HyperLink->setText("<a href=\"#\">" + home.toHtmlEscaped() + "</a>");
  HyperLink->setCursor(Qt::PointingHandCursor);
  // HyperLinkClick reads the address from this property, not from the escaped label text.
  HyperLink->setProperty("url", home);
  connect(HyperLink, &QLabel::linkActivated, this, &TAboutBoxDialog::HyperLinkClick);
  // No home page configured: the line is left out rather than shown empty.
  HyperType->setVisible(!home.isEmpty());
  HyperLink->setVisible(!home.isEmpty());
  OKButton = new QPushButton(tr("OK"), this);
  OKButton->setObjectName("OKButton");
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* grid = new QGridLayout(this);
  // The icon spans rows 0 to 3 of column 0; each text line spans columns 1 and 2; row 4 splits
  // into the caption and the link; the OK button is centred across all three columns.
  grid->addWidget(ProgramIcon, 0, 0, 4, 1, Qt::AlignTop);
  grid->addWidget(ProductName, 0, 1, 1, 2);
  grid->addWidget(VersionLabel, 1, 1, 1, 2);
  grid->addWidget(Copyright, 2, 1, 1, 2);
  grid->addWidget(Comments, 3, 1, 1, 2);
  grid->addWidget(HyperType, 4, 1);
  grid->addWidget(HyperLink, 4, 2);
  grid->addWidget(OKButton, 5, 0, 1, 3, Qt::AlignHCenter);
  // Column 2 takes any extra width, so the link is not squeezed by the caption.
  grid->setColumnStretch(2, 1);
  // The size is taken after the link row may have been hidden, so a dialog without a home page has
  // no gap for it.
  setFixedSize(sizeHint());
}

void TAboutBoxDialog::HyperLinkClick() {
  const QUrl url(HyperLink->property("url").toString());
  // Only web addresses go to the browser; the setting is text that anybody could have edited.
  if (url.scheme() == "http" || url.scheme() == "https") QDesktopServices::openUrl(url);
}
