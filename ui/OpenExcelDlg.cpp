#include "ui/OpenExcelDlg.h"

#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"
#include "session/ConvertSession.h"
#include "session/SourceSetOptions.h"
#include "source/ExcelReader.h"
#include "source/ExcelSourceOptions.h"
#include "source/WorkbookFileKinds.h"
#include "ui/FieldsMapper.h"
#include "ui/FileNameEdit.h"
#include "ui/FormHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

namespace {

bool FileExists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(name, ec);
}

std::string NotExists(const std::string& name) {
  return "Excel File: \"" + name + "\" not exists.";
}

} // namespace

TOpenExcelDlg::TOpenExcelDlg(QWidget* parent) : TWizardDlg(parent) {
  setObjectName("OpenExcelDlg");
  lblFile = new QLabel(tr("Open an Excel file"), pnlClient);
  lblFile->setObjectName("lblFile");
  edtDataFile = new TFileNameEdit(TFileDialogKind::Open, pnlClient);
  edtDataFile->setObjectName("edtDataFile");
  edtDataFile->Filter = WorkbookFileFilter();
  edtDataFile->InitialDir = GetLastOpenFolder();
  lblFile->setBuddy(edtDataFile->Edit);
  auto* lblSheet = new QLabel(tr("Sheet"), pnlClient);
  cbbSheet = new QComboBox(pnlClient);
  cbbSheet->setObjectName("cbbSheet");
  cbbSheet->setEditable(true);
  cbbSheet->setMinimumContentsLength(24);
  cbbSheet->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  lblSheet->setBuddy(cbbSheet);
  chkHeader = new QCheckBox(tr("Fieldname in Header"), pnlClient);
  chkHeader->setObjectName("chkHeader");
  lblRows = new QLabel(pnlClient);
  lblRows->setObjectName("lblRows");
  grdSheet = new QTableWidget(pnlClient);
  grdSheet->setObjectName("grdSheet");
  grdSheet->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdSheet->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  grdSheet->verticalHeader()->setDefaultSectionSize(grdSheet->fontMetrics().lineSpacing() + 6);

  auto* grid = new QGridLayout;
  grid->addWidget(lblFile, 0, 0);
  grid->addWidget(edtDataFile, 0, 1, 1, 3);
  grid->addWidget(lblSheet, 1, 0);
  grid->addWidget(cbbSheet, 1, 1);
  grid->addWidget(chkHeader, 1, 2);
  grid->addWidget(lblRows, 1, 3, Qt::AlignRight);
  grid->setColumnStretch(1, 1);
  ClientLayout->addLayout(grid);
  ClientLayout->addWidget(grdSheet, 1);

  // A workbook opens when its name was picked or typed to the end, not on every key.
  connect(edtDataFile, &TFileNameEdit::Browsed, this, [this] { Guard([this] { OpenWorkbook(); }); });
  connect(edtDataFile->Edit, &QLineEdit::editingFinished, this, [this] {
    if (!NameOpened()) Guard([this] { OpenWorkbook(); });
  });
  // Leaving the box unchanged finishes no editing, yet opens a file that came since its name was
  // typed.
  edtDataFile->Edit->installEventFilter(this);
  cbbSheet->setInsertPolicy(QComboBox::NoInsert);
  // A sheet picked from the list, or a name typed and confirmed.
  auto sheetChange = [this] {
    if (Filling || cbbSheet->currentText() == ShownSheet) return;
    Guard([this] { SheetChanged(); });
  };
  connect(cbbSheet, &QComboBox::textActivated, this, sheetChange);
  connect(cbbSheet->lineEdit(), &QLineEdit::editingFinished, this, sheetChange);
  connect(chkHeader, &QCheckBox::toggled, this, [this] {
    if (Filling) return;
    Guard([this] {
      TBusyCursor busy;
      LoadPreview();
    });
  });
}

bool TOpenExcelDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtDataFile->Edit && event->type() == QEvent::FocusOut && !edtDataFile->Edit->isReadOnly() &&
      !NameOpened())
    Guard([this] { OpenWorkbook(); });
  return TWizardDlg::eventFilter(watched, event);
}

void TOpenExcelDlg::InitPage(const TPageEntry& entry) {
  const bool editable = entry.FirstPage;
  edtDataFile->SetReadOnly(!editable);
  edtDataFile->Button->setEnabled(editable);
  // After a folder or a download the file is given (and may be a text file): the page only
  // shows which one it reads.
  lblFile->setText(editable ? tr("Open an Excel file") : tr("Source file"));
  // The page opens on what a user fills first: the file's name where it is chosen here, else the
  // sheet.
  if (editable)
    edtDataFile->Edit->setFocus();
  else
    cbbSheet->setFocus();
  SourceOptions = entry.ExcelSource;
  Reader = SourceOptions ? SourceOptions->ExcelReader : nullptr;
  if (!SourceOptions || !Reader) return;
  if (!SourceOptions->SourceFile.empty()) {
    Filling = true;
    edtDataFile->SetFileName(SourceOptions->SourceFile);
    Filling = false;
    Guard([this] { OpenWorkbook(); });
  }
  if (entry.FromSession) {
    Filling = true;
    cbbSheet->setCurrentText(QString::fromStdString(SourceOptions->Sheet));
    chkHeader->setChecked(SourceOptions->HasHeader());
    Filling = false;
    // The preview shows the session's sheet, not the workbook's first one.
    if (cbbSheet->count() > 0) Guard([this] { LoadPreview(); });
  }
}

std::string TOpenExcelDlg::SheetToSave() const {
  const std::string sheet = cbbSheet->currentText().toStdString();
  // A folder's files are read with the sheet of the first one only where that fits them all:
  // where it is the first file's own (a CSV file's sheet is named after the file), or their
  // first sheets are named otherwise, each file's first sheet is read.
  auto* set = Session ? dynamic_cast<TNItemSourceSetOptions*>(Session->SourceSetOptions) : nullptr;
  if (!set || set->SetType != "SetTypeNTo1") return sheet;
  const std::string first = edtDataFile->FileName();
  std::vector<std::string> files{first};
  for (const std::string& item : set->ChoiceOptions->GetItemList())
    if (const std::string path = set->ChoiceOptions->GetItemPath(item); path != first) files.push_back(path);
  TBusyCursor busy;
  return SheetForEveryFile(sheet, files);
}

void TOpenExcelDlg::SaveToSession() {
  SourceOptions->SetSourceFile(edtDataFile->FileName());
  SourceOptions->SetSheet(SheetToSave());
  SourceOptions->Header = chkHeader->isChecked();
  TBusyCursor busy;
  SourceOptions->AfterLoad();
}

bool TOpenExcelDlg::CheckFile() {
  if (edtDataFile->Edit->isReadOnly()) return true;
  const std::string name = edtDataFile->FileName();
  if (name.empty()) {
    ShowMessage("Please select data file.");
    TrySetFocus(edtDataFile->Edit);
    return false;
  }
  if (!FileExists(name)) {
    if (!SaidMissing) ShowMessage(NotExists(name));
    TrySetFocus(edtDataFile->Edit);
    return false;
  }
  // A name whose sheets are not listed yet (the file came after it was typed): they are, before
  // the page is left.
  if (!NameOpened() && !Guard([this] { OpenWorkbook(); })) return false;
  return true;
}

bool TOpenExcelDlg::NameOpened() const {
  if (edtDataFile->Edit->text() != OpenedFile) return false;
  // A file that was missing when its name was typed is opened once it is there.
  return !OpenedMissing || !FileExists(platform::rtl::Trim(edtDataFile->FileName()));
}

void TOpenExcelDlg::OpenWorkbook() {
  const std::string name = platform::rtl::Trim(edtDataFile->FileName());
  OpenedFile = edtDataFile->Edit->text();
  OpenedMissing = false;
  if (name.empty() || !Reader) return;
  if (!FileExists(name)) {
    OpenedMissing = true;
    ShowMessage(NotExists(name));
    // Return in the box also presses Next, whose check would say it a second time.
    SaidMissing = true;
    QTimer::singleShot(0, this, [this] { SaidMissing = false; });
    return;
  }
  {
    TBusyCursor busy;
    cbbSheet->clear();
    lblRows->clear();
    grdSheet->clear();
    grdSheet->setRowCount(0);
    grdSheet->setColumnCount(0);
    Reader->SetFileName(name);
    Reader->LoadWorkbook(name);
    Filling = true;
    for (const std::string& sheet : Reader->GetSheetNames())
      cbbSheet->addItem(QString::fromStdString(sheet));
    if (cbbSheet->count() > 0) {
      cbbSheet->insertItem(0, "All");
      cbbSheet->setCurrentIndex(1);
    }
    Filling = false;
    if (cbbSheet->count() > 0) SheetChanged();
  }
  SaveLastOpenFolder(name);
  // Opened without a failure yet nothing to read (a page that holds no table, a file of another
  // kind): said here rather than left as an empty sheet list.
  if (cbbSheet->count() == 0)
    ShowMessage("No sheet to read in \"" + name + "\": it is no workbook or table file this program reads.");
}

void TOpenExcelDlg::SheetChanged() {
  ShownSheet = cbbSheet->currentText();
  lblRows->clear();
  grdSheet->clear();
  grdSheet->setRowCount(0);
  grdSheet->setColumnCount(0);
  TBusyCursor busy;
  Reader->SelectSheet(cbbSheet->currentText().toStdString());
  const bool guess = Reader->HasHeaderRow();
  if (guess == chkHeader->isChecked()) {
    LoadPreview();
  } else {
    // The check box's own handler loads the preview.
    chkHeader->setChecked(guess);
  }
}

void TOpenExcelDlg::LoadPreview() {
  if (cbbSheet->count() == 0 || !Reader) return;
  Reader->SetFileName(edtDataFile->FileName());
  ShownSheet = cbbSheet->currentText();
  Reader->SetSheetName(ShownSheet.toStdString());
  Reader->SetHasHeader(chkHeader->isChecked());
  Reader->Open();
  try {
    // A large text file is read while its rows are imported: until then its count is the
    // estimate from its first lines, and said so, as the run page says it.
    const bool estimated = Reader->IsRowCountUnknown();
    lblRows->setText(QString::number(Reader->GetRowCount()) + " Rows" + (estimated ? " (estimated)" : ""));
    TFieldsMapper::FillPreviewGrid(*grdSheet, *Reader, 10);
  } catch (...) {
    Reader->Close();
    throw;
  }
  Reader->Close();
}
