/*
 * Builds the modal View Data window and fills its grid from one query on the connection of the set
 * object factory. OpenData closes any earlier query, asks for a row count when the dictionary
 * allows it, then opens a one-way query read fifty rows at a time and hands it to the row model
 * that the grid reads from. The navigator buttons go through MoveTo, which fetches further blocks
 * only as far as the wanted row; Last reads every row first. ShowData opens, runs the dialog and
 * closes the query, and the destructor closes it as well.
 */
#include "ui/ViewDataForm.h"

#include "database/DBDictionary.h"
#include "database/DBLogon.h"
#include "database/DBObjectFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetUtils.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exception.h"
#include "ui/FormHelpers.h"
#include "ui/QueryRowModel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

TViewDataForm::TViewDataForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ViewDataForm");
  setWindowTitle(tr("View Data"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // Each navigator button is a flat tool button with one of the style's standard media icons and a
  // tooltip.
  auto tool = [this](QStyle::StandardPixmap icon, const QString& hint, const char* name) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setIcon(style()->standardIcon(icon));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
  };
  btnFirst = tool(QStyle::SP_MediaSkipBackward, tr("First record"), "btnFirst");
  btnPrior = tool(QStyle::SP_MediaSeekBackward, tr("Prior record"), "btnPrior");
  btnNext = tool(QStyle::SP_MediaSeekForward, tr("Next record"), "btnNext");
  btnLast = tool(QStyle::SP_MediaSkipForward, tr("Last record"), "btnLast");
  txtCount = new QLabel(this);
  txtCount->setObjectName("txtCount");
  qrySql = new TQueryRowModel(this);
  grdData = new QTableView(this);
  grdData->setObjectName("grdData");
  grdData->setModel(qrySql);
  grdData->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdData->setSelectionMode(QAbstractItemView::SingleSelection);
  grdData->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Rows are one text line plus 6 pixels high; a line spacing of 15 pixels gives 21-pixel rows.
  grdData->verticalHeader()->setDefaultSectionSize(grdData->fontMetrics().lineSpacing() + 6);
  grdData->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  btnClose = new QPushButton(tr("Close"), this);
  btnClose->setObjectName("btnClose");
  btnClose->setDefault(true);
  auto* top = new QHBoxLayout;
  for (QToolButton* b : {btnFirst, btnPrior, btnNext, btnLast})
    top->addWidget(b);
  top->addStretch(1);
  top->addWidget(txtCount);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grdData, 1);
  layout->addLayout(bottom);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnFirst, &QToolButton::clicked, this, [this] { MoveTo(0); });
  // Prior and Next step from the grid's current row, which is -1 when none is current: Next then
  // goes to row 0, and Prior asks for -2, which MoveTo clamps to row 0.
  connect(btnPrior, &QToolButton::clicked, this, [this] { MoveTo(grdData->currentIndex().row() - 1); });
  connect(btnNext, &QToolButton::clicked, this, [this] { MoveTo(grdData->currentIndex().row() + 1); });
  connect(btnLast, &QToolButton::clicked, this, [this] {
    // The last row needs every row read.
    TBusyCursor busy;
    qrySql->FetchAll();
    MoveTo(qrySql->RowCount() - 1);
  });
  // Opens about 120 average characters wide and 30 text lines high.
  resize(fontMetrics().averageCharWidth() * 120, fontMetrics().lineSpacing() * 30);
}

TViewDataForm::~TViewDataForm() {
  CloseData();
}

void TViewDataForm::SetDBObjectFactory(TDBObjectFactory* factory) {
  DBObjectFactory = factory;
}

// Reads further blocks until the wanted row is loaded or the query has no more, then clamps to the
// loaded rows: asking for row 120 when only 80 rows exist selects row 79. The current column is
// kept, or the first one when none is current. On an empty result nothing is selected.
void TViewDataForm::MoveTo(int row) {
  while (row >= qrySql->rowCount() && qrySql->canFetchMore())
    qrySql->fetchMore();
  row = std::clamp(row, 0, std::max(qrySql->rowCount() - 1, 0));
  if (qrySql->rowCount() == 0) return;
  grdData->setCurrentIndex(qrySql->index(row, std::max(grdData->currentIndex().column(), 0)));
  grdData->scrollTo(grdData->currentIndex());
}

void TViewDataForm::OpenData(const std::string& sql) {
  CloseData();
  TUniConnection* connection =
      DBObjectFactory && DBObjectFactory->GetLogon() ? DBObjectFactory->GetConnection() : nullptr;
  // Without a factory or a logon there is no connection, so nothing is opened.
  if (!connection) throw Exception("View Data: not logged on");
  txtCount->clear();
  // The count first: while the rows are read block by block the connection serves them only.
  TDBDictionary* dictionary = DBObjectFactory->GetDictionary();
  if (dictionary && dictionary->CanGetRecordCount(sql)) {
    TUniQuery count(connection);
    // The statement is wrapped as a derived table, so "select * from T" is counted as "select
    // count(*) from (select * from T) as counted"; the count is closed before the rows are opened.
    count.SetSQL("select count(*) from (" + sql + ") as counted");
    count.Open();
    txtCount->setText(QString::fromStdString(count.Fields(0).AsString()) + " Records");
    count.Close();
  }
  auto query = std::make_unique<TUniQuery>(connection);
  // One-way, 50 rows per block: later blocks are read only when the model is asked for more, as
  // the grid scrolls or MoveTo goes further.
  query->UniDirectional = true;
  query->FetchRows = 50;
  query->SetSQL(sql);
  query->Open();
  SetNumericDisplayFormats(*query);
  // The model takes ownership of the open query.
  qrySql->Adopt(std::move(query));
  // Columns fit the rows read so far, each capped at 300 pixels so one long value does not push
  // the others out of view.
  grdData->resizeColumnsToContents();
  for (int c = 0; c < qrySql->columnCount(); ++c)
    if (grdData->columnWidth(c) > 300) grdData->setColumnWidth(c, 300);
}

void TViewDataForm::CloseData() {
  if (qrySql) qrySql->Close();
}

// Always returns true; an opening error leaves as an exception before the window is shown.
bool TViewDataForm::ShowData(const std::string& sql) {
  OpenData(sql);
  exec();
  CloseData();
  return true;
}

void TViewDataForm::ShowTable(const std::string& caption, const std::string& sql) {
  // Uses the destination factory, so the rows come from the target connection; the active window
  // is the parent.
  TViewDataForm form(QApplication::activeWindow());
  form.SetDBObjectFactory(DestDBObjectFactory);
  form.setWindowTitle(QString::fromStdString(caption));
  form.ShowData(sql);
}
