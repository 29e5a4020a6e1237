/*
 * Two wizard pages for a session's run settings. TSimpleSummaryDlg shows the session description
 * and edits rows to convert, rows to skip, errors to allow and the log file: InitPage loads them
 * from the session's RowsSelectOptions and MiscOptions for an entry from a session, and
 * SaveToSession writes them back. TPreviewSummaryDlg adds a sample grid into PreviewPlace; its
 * InitPage stores the entry's source, file source and target pointers before anything reads them,
 * and its Check refuses a log file that is the source or the output file.
 */
#include "ui/SummaryDlg.h"

#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "session/ConvertSession.h"
#include "session/DestOptions.h"
#include "session/SourceOptions.h"
#include "source/FileDestOptions.h"
#include "source/FileSourceOptions.h"
#include "ui/FieldsMapper.h"
#include "ui/FileNameEdit.h"
#include "ui/FormHelpers.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableWidget>

#include <limits>

namespace {

// The minimum width fits the widest value, the ten digits of the int maximum, plus 40 pixels, so
// no count is cut off.
QSpinBox* NumberBox(const QString& name, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(name);
  // Any count a session can hold: 0 up to the largest 32-bit number.
  box->setRange(0, std::numeric_limits<int>::max());
  box->setMinimumWidth(box->fontMetrics().horizontalAdvance("2147483647") + 40);
  return box;
}

} // namespace

TSimpleSummaryDlg::TSimpleSummaryDlg(QWidget* parent) : TWizardDlg(parent) {
  setObjectName("SummaryDlg");
  auto* lblSummary = new QLabel(tr("Summary"), pnlClient);
  memSummary = new QPlainTextEdit(pnlClient);
  memSummary->setObjectName("memSummary");
  memSummary->setReadOnly(true);
  // The description names files and a connection: long lines, to read without scrolling.
  memSummary->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  lblSummary->setBuddy(memSummary);
  auto* lblConvertRows = new QLabel(tr("Convert Rows"), pnlClient);
  cbbConvertRows = new QComboBox(pnlClient);
  cbbConvertRows->setObjectName("cbbConvertRows");
  // "All" and "Part" are also the values stored in LoadRowsType and matched by findText in
  // InitPage, so the items and the stored texts must stay alike.
  cbbConvertRows->addItems({"All", "Part"});
  lblConvertRows->setBuddy(cbbConvertRows);
  edtConvertRows = NumberBox("edtConvertRows", pnlClient);
  edtConvertRows->hide();
  auto* lblSkipRows = new QLabel(tr("Skip Rows"), pnlClient);
  edtSkipRows = NumberBox("edtSkipRows", pnlClient);
  lblSkipRows->setBuddy(edtSkipRows);
  auto* lblErrors = new QLabel(tr("Errors to allow"), pnlClient);
  edtErrorsToAllow = NumberBox("edtErrorsToAllow", pnlClient);
  edtErrorsToAllow->setToolTip(tr("0: no limit"));
  lblErrors->setBuddy(edtErrorsToAllow);
  auto* lblLogFile = new QLabel(tr("Log File"), pnlClient);
  edtLogFile = new TFileNameEdit(TFileDialogKind::Save, pnlClient);
  edtLogFile->setObjectName("edtLogFile");
  edtLogFile->Filter = "Log files (*.log)|*.log|All Files (*.*)|*.*";
  edtLogFile->DefaultExt = "log";
  edtLogFile->InitialDir = GetUserDocumentsDir();
  // Default log: the application data directory followed by today's date as yyyyMMdd and ".log",
  // so each day gets its own file unless the session names one.
  edtLogFile->SetFileName(GetAppDataDir() + QDate::currentDate().toString("yyyyMMdd").toStdString() + ".log");
  lblLogFile->setBuddy(edtLogFile->Edit);

  ClientLayout->addWidget(lblSummary);
  ClientLayout->addWidget(memSummary, 1);
  // Empty here; only the preview page fills it, and it takes twice the summary's share of extra
  // height.
  PreviewPlace = new QVBoxLayout;
  ClientLayout->addLayout(PreviewPlace, 2);
  auto* grid = new QGridLayout;
  grid->addWidget(lblConvertRows, 0, 0);
  auto* rows = new QHBoxLayout;
  rows->addWidget(cbbConvertRows);
  rows->addWidget(edtConvertRows);
  rows->addStretch(1);
  grid->addLayout(rows, 0, 1);
  grid->addWidget(lblSkipRows, 0, 2);
  grid->addWidget(edtSkipRows, 0, 3);
  grid->addWidget(lblErrors, 1, 2);
  grid->addWidget(edtErrorsToAllow, 1, 3);
  grid->addWidget(lblLogFile, 2, 0);
  grid->addWidget(edtLogFile, 2, 1, 1, 3);
  grid->setColumnStretch(1, 1);
  ClientLayout->addLayout(grid);
  connect(cbbConvertRows, &QComboBox::currentIndexChanged, this, [this] { cbbConvertRowsChange(); });
}

void TSimpleSummaryDlg::cbbConvertRowsChange() {
  edtConvertRows->setVisible(cbbConvertRows->currentText() == "Part");
}

// The description is refreshed on every visit; the other controls are loaded only for an entry
// marked FromSession, otherwise they keep what was typed before.
void TSimpleSummaryDlg::InitPage(const TPageEntry& entry) {
  memSummary->setPlainText(QString::fromStdString(Session->GetDescription()));
  if (!entry.FromSession) return;
  const TConvertRowsSelectOptions& rows = *Session->RowsSelectOptions;
  const TConvertMiscOptions& misc = *Session->MiscOptions;
  const int i = cbbConvertRows->findText(QString::fromStdString(rows.LoadRowsType));
  // An unknown or empty LoadRowsType selects "All".
  cbbConvertRows->setCurrentIndex(i < 0 ? 0 : i);
  // Called directly because currentIndexChanged does not fire when the index set is already the
  // current one.
  cbbConvertRowsChange();
  edtConvertRows->setValue(rows.LoadRows);
  edtSkipRows->setValue(rows.SkipRows);
  edtErrorsToAllow->setValue(misc.ErrorsToAllow);
  edtLogFile->SetFileName(misc.LogFile);
}

void TSimpleSummaryDlg::SaveToSession() {
  TConvertRowsSelectOptions& rows = *Session->RowsSelectOptions;
  TConvertMiscOptions& misc = *Session->MiscOptions;
  rows.LoadRowsType = cbbConvertRows->currentText().toStdString();
  // "All" saves LoadRows as 0 whatever the box holds; "Part" with 500 in the box saves 500.
  rows.LoadRows = rows.LoadRowsType == "All" ? 0 : edtConvertRows->value();
  rows.SkipRows = edtSkipRows->value();
  misc.ErrorsToAllow = edtErrorsToAllow->value();
  misc.LogFile = edtLogFile->FileName();
}

TPreviewSummaryDlg::TPreviewSummaryDlg(QWidget* parent) : TSimpleSummaryDlg(parent) {
  setObjectName("PreviewSummaryDlg");
  auto* lblPreview = new QLabel(tr("Preview"), pnlClient);
  grdPreview = new QTableWidget(pnlClient);
  grdPreview->setObjectName("grdPreview");
  grdPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdPreview->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  grdPreview->verticalHeader()->setDefaultSectionSize(grdPreview->fontMetrics().lineSpacing() + 6);
  lblPreview->setBuddy(grdPreview);
  PreviewPlace->addWidget(lblPreview);
  PreviewPlace->addWidget(grdPreview, 1);
}

// BuildPreview and CheckLogFileName read these pointers, so they are set first; FileSourceOptions
// is null when the entry has no file source.
void TPreviewSummaryDlg::InitPage(const TPageEntry& entry) {
  SourceOptions = entry.Source;
  FileSourceOptions = entry.FileSource;
  DestOptions = entry.Dest;
  TSimpleSummaryDlg::InitPage(entry);
  BuildPreview();
}

// One column per source column, one row per sample row; a title is the target field at the
// column's selected position p. With equal counts every column stays visible and one without a
// valid p is untitled; otherwise, with both counts above zero, columns without a field are hidden,
// so 5 source columns and 3 fields show only those whose p is 0, 1 or 2.
void TPreviewSummaryDlg::BuildPreview() {
  TSourceOptions& source = *SourceOptions;
  TDestOptions& dest = *DestOptions;
  const int columns = static_cast<int>(source.ColumnNames.size());
  const int rows = static_cast<int>(source.SampleRows.size());
  grdPreview->clear();
  grdPreview->setColumnCount(columns);
  grdPreview->setRowCount(rows);
  const int fields = dest.GetFieldCount();
  for (int c = 0; c < columns; ++c) {
    grdPreview->setColumnHidden(c, false);
    // Each width restarts at 0 before FitColumn is given the title and every cell.
    grdPreview->setColumnWidth(c, 0);
    QString title;
    const int p = source.IndexOfSelectedColumn(c);
    if (fields == columns) {
      if (p >= 0 && p < fields) title = QString::fromStdString(dest.GetFieldName(p));
    } else if (fields > 0 && columns > 0) {
      if (p >= 0 && p < fields)
        title = QString::fromStdString(dest.GetFieldName(p));
      else
        grdPreview->setColumnHidden(c, true);
    }
    grdPreview->setHorizontalHeaderItem(c, new QTableWidgetItem(title));
    TFieldsMapper::FitColumn(*grdPreview, c, title);
  }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      if (!source.IsColumnSelected(c) && fields != columns) continue;
      const auto& row = source.SampleRows[r];
      // A sample row shorter than the column count gives empty cells for the missing values.
      const QString value = c < static_cast<int>(row.size()) ? QString::fromStdString(row[c]) : QString();
      grdPreview->setItem(r, c, new QTableWidgetItem(value));
      TFieldsMapper::FitColumn(*grdPreview, c, value);
    }
}

// Compares the log path with the source file, when there is one, and then the output file; on a
// match it shows the message, focuses the log edit and returns false.
bool TPreviewSummaryDlg::CheckLogFileName() {
  const std::string log = edtLogFile->FileName();
  std::string message;
  if (FileSourceOptions && SameFilePath(FileSourceOptions->SourceFile, log))
    message = "Log file can not same as source data file.";
  else if (SameFilePath(DestOptions->GetOutputFileName(), log))
    message = "Log file can not same as dest data file.";
  if (message.empty()) return true;
  ShowMessage(message);
  TrySetFocus(edtLogFile->Edit);
  return false;
}
