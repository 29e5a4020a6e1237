/*
 * Builds the database information dialog in code and fills it on every show. The first tab joins
 * the descriptions of both sides, and the second lists the target's server variables when it is a
 * MySQL connection. CopyText reads whichever tab is current, so Copy always copies what the user
 * sees.
 */
#include "ui/DBInfoDlg.h"

#include "database/DBObjectFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exception.h"
#include "ui/DBGlobalStore.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>
#include <new>

// Creates the widgets. The toolbar's Copy and Close actions are wired to btnCopyClick and
// btnCloseClick.
TDBInfoDlg::TDBInfoDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("DBInfoDlg");
  setWindowTitle(tr("Database Information"));
  pgcInfo = new QTabWidget(this);
  pgcInfo->setObjectName("pgcInfo");
  tsInfo = new QWidget(pgcInfo);
  memInfo = new QPlainTextEdit(tsInfo);
  memInfo->setObjectName("memInfo");
  memInfo->setReadOnly(true);
  memInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* infoLayout = new QVBoxLayout(tsInfo);
  infoLayout->addWidget(memInfo);
  pgcInfo->addTab(tsInfo, " Info");
  tsVariables = new QWidget(pgcInfo);
  grdVariables = new QTableWidget(0, 2, tsVariables);
  grdVariables->setObjectName("grdVariables");
  grdVariables->setHorizontalHeaderLabels({tr("Variable"), tr("Value")});
  grdVariables->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdVariables->verticalHeader()->setVisible(false);
  grdVariables->horizontalHeader()->setStretchLastSection(true);
  auto* varLayout = new QVBoxLayout(tsVariables);
  varLayout->addWidget(grdVariables);
  pgcInfo->addTab(tsVariables, " Variables");
  tlbInfo = new QToolBar(this);
  tlbInfo->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnCopy = tlbInfo->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), tr("Copy"));
  btnCopy->setObjectName("btnCopy");
  btnCopy->setToolTip(tr("Copy"));
  btnClose = tlbInfo->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), tr("Close"));
  btnClose->setObjectName("btnClose");
  btnClose->setToolTip(tr("Close"));
  connect(btnCopy, &QAction::triggered, this, &TDBInfoDlg::btnCopyClick);
  connect(btnClose, &QAction::triggered, this, &TDBInfoDlg::btnCloseClick);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pgcInfo, 1);
  layout->addWidget(tlbInfo);
  const QFontMetrics fm(font());
  // The size comes from the font, for example 90 average characters wide and 22 lines tall, so it
  // scales with the system font.
  resize(fm.averageCharWidth() * 90, fm.lineSpacing() * 22);
}

void TDBInfoDlg::showEvent(QShowEvent* event) {
  // The base class runs first, then the contents are rebuilt, so each opening shows the current
  // connections.
  QDialog::showEvent(event);
  FormShow();
}

void TDBInfoDlg::FormShow() {
  memInfo->clear();
  QString text;
  // A side with empty information (no factory, or not connected) is skipped. The "\r\n" from
  // GetDBInfo becomes "\n" once '\r' is removed.
  for (auto [heading, info] : {std::pair{"[Source DB]", TDBGlobalStore::GetSourceDBInfo()},
                               std::pair{"[Target DB]", TDBGlobalStore::GetDestDBInfo()}}) {
    if (info.empty()) continue;
    text += QString(heading) + "\n" + QString::fromStdString(info).remove('\r') + "\n\n";
  }
  memInfo->setPlainText(text);
  LoadVariables();
}

void TDBInfoDlg::LoadVariables() {
  grdVariables->setRowCount(0);
  // The variables always come from the target side; a missing factory, a closed connection or a
  // provider other than MySQL leaves the grid empty.
  TDBObjectFactory* factory = DestDBObjectFactory;
  TUniConnection* c = factory ? factory->GetConnection() : nullptr;
  if (!c || !c->Connected() || c->ProviderName() != "MySQL") return;
  try {
    // "show variables" yields name/value pairs, and each becomes one appended row.
    TUniQuery q(c);
    q.SetSQL("show variables");
    q.Open();
    while (!q.Eof()) {
      const int row = grdVariables->rowCount();
      grdVariables->insertRow(row);
      grdVariables->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(q.Fields(0).AsString())));
      grdVariables->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(q.Fields(1).AsString())));
      q.Next();
    }
  } catch (const std::exception& e) {
    RethrowIfOutOfMemory(e);
    // The dialog still shows what it knows; the reason goes where the variables would be.
    grdVariables->setRowCount(1);
    grdVariables->setItem(0, 0, new QTableWidgetItem(tr("Error")));
    grdVariables->setItem(0, 1, new QTableWidgetItem(QString::fromStdString(e.what())));
  }
  // Only the name column is sized to its contents; the value column stretches to fill the rest.
  grdVariables->resizeColumnToContents(0);
}

QString TDBInfoDlg::CopyText() const {
  // Any tab other than Variables copies the memo's text.
  if (pgcInfo->currentWidget() != tsVariables) return memInfo->toPlainText();
  QString text;
  for (int r = 0; r < grdVariables->rowCount(); ++r) {
    const QTableWidgetItem* name = grdVariables->item(r, 0);
    const QTableWidgetItem* value = grdVariables->item(r, 1);
    // A missing cell gives empty text; a row foo/bar becomes "foo\tbar\n".
    text += (name ? name->text() : QString()) + "\t" + (value ? value->text() : QString()) + "\n";
  }
  return text;
}

void TDBInfoDlg::btnCopyClick() {
  QApplication::clipboard()->setText(CopyText());
}
