/*
 * Collects where a folder import reads its files and what happens to them, for the page of a
 * wizard. The constructor builds the controls, and a debounce timer recounts through ShowCount as
 * the folder, filter or recursion change. ShowCount and CheckFolder scan with the page's own
 * Scanner. InitPage must run first because it sets the session pointers that SaveToSession writes
 * into. SaveToSession copies the boxes into the choice options, runs AfterLoad, then opens the
 * set's first readable file with any chosen sheet set aside.
 */
#include "ui/OpenFolderDlg.h"

#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "session/ConvertSession.h"
#include "session/SourceSetOptions.h"
#include "source/ExcelSourceOptions.h"
#include "source/FileSourceOptions.h"
#include "source/FolderChoiceOptions.h"
#include "ui/FileNameEdit.h"
#include "ui/FormHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <utility>

namespace {

// Two spellings of one folder ("/data" and "/data/", "a/../data") name the same folder.
std::string CanonicalFolder(const std::string& folder) {
  // The path is made absolute, then the existing part is resolved on disk and the rest lexically.
  // On any error it falls back to lexical normalization of the text as given, so "a/../data" still
  // becomes "data". The trailing delimiter is dropped so "/data/" equals "/data".
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
  if (ec) p = std::filesystem::path(folder).lexically_normal();
  return platform::rtl::ExcludeTrailingPathDelimiter(p.string());
}

// Moves focus to the offending box so the user can correct it right after the message.
void Fail(const std::string& message, QWidget* focus) {
  ShowMessage(message);
  TrySetFocus(focus);
}

} // namespace

TOpenFolderDlg::TOpenFolderDlg(const std::vector<std::string>& filters, QWidget* parent)
    : TWizardDlg(parent) {
  setObjectName("TOpenFolderDlg");
  // The first page of its wizard: there is nothing to go back to.
  btnBack->hide();

  edtDataFolder = new TFileNameEdit(TFileDialogKind::Folder, this);
  edtDataFolder->setObjectName("edtDataFolder");
  edtDataFolder->Caption = "Data Folder";
  edtDataFolder->InitialDir = GetLastOpenFolder();
  cbbFilter = new QComboBox(this);
  cbbFilter->setObjectName("cbbFilter");
  cbbFilter->setEditable(true);
  cbbFilter->setInsertPolicy(QComboBox::NoInsert);
  chkRecursive = new QCheckBox(tr("Recursive Folders"), this);
  chkRecursive->setObjectName("chkRecursive");
  btnPreview = new QPushButton(tr("Preview"), this);
  btnPreview->setObjectName("btnPreview");
  lblFileCount = new QLabel(tr("Files:"), this);
  lblFileCount->setObjectName("lblFileCount");
  lblFirstFile = new QLabel(tr("First File:"), this);
  lblFirstFile->setObjectName("lblFirstFile");
  for (QLabel* l : {lblFileCount, lblFirstFile}) {
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  chkFileNameAsColumn = new QCheckBox(tr("FileName As Column"), this);
  chkFileNameAsColumn->setObjectName("chkFileNameAsColumn");
  chkWithoutExt = new QCheckBox(tr("Without File Ext"), this);
  chkWithoutExt->setObjectName("chkWithoutExt");
  // Stays disabled until "FileName As Column" is checked; chkFileNameAsColumnChange keeps the two
  // in step.
  chkWithoutExt->setEnabled(false);
  chkMoveFiles = new QCheckBox(tr("After Converting, move successful files"), this);
  chkMoveFiles->setObjectName("chkMoveFiles");
  edtMoveToFolder = new TFileNameEdit(TFileDialogKind::Folder, this);
  edtMoveToFolder->setObjectName("edtMoveToFolder");
  edtMoveToFolder->Caption = "To Folder";
  // Enabled only while chkMoveFiles is checked, through chkMoveFilesChange.
  edtMoveToFolder->setEnabled(false);

  auto* source = new QGroupBox(tr("Source Files"), pnlClient);
  auto* form = new QFormLayout(source);
  form->addRow(tr("Data Folder"), edtDataFolder);
  auto* filterRow = new QHBoxLayout;
  filterRow->addWidget(cbbFilter, 1);
  filterRow->addWidget(chkRecursive);
  filterRow->addWidget(btnPreview);
  form->addRow(tr("Filter"), filterRow);
  form->addRow(lblFileCount);
  form->addRow(lblFirstFile);

  auto* options = new QGroupBox(tr("Options"), pnlClient);
  auto* optionsLayout = new QVBoxLayout(options);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(chkFileNameAsColumn);
  nameRow->addWidget(chkWithoutExt);
  nameRow->addStretch(1);
  optionsLayout->addLayout(nameRow);
  optionsLayout->addWidget(chkMoveFiles);
  auto* moveForm = new QFormLayout;
  moveForm->addRow(tr("To Folder"), edtMoveToFolder);
  optionsLayout->addLayout(moveForm);

  ClientLayout->addWidget(source);
  ClientLayout->addWidget(options);
  ClientLayout->addStretch(1);

  // Filled before the timer exists and is connected, so selecting the first filter here starts no
  // recount.
  SetFilterList(filters);
  // The count and the first file follow the folder, the filter and the recursion as they
  // change; a burst of typing is counted once, when it pauses.
  RecountTimer = new QTimer(this);
  // Each start restarts the single shot. Five keystrokes 100 ms apart therefore give one scan, 250
  // ms after the last.
  RecountTimer->setSingleShot(true);
  RecountTimer->setInterval(250);
  connect(RecountTimer, &QTimer::timeout, this, [this] { Guard([this] { ShowCount(); }); });
  connect(edtDataFolder, &TFileNameEdit::FileNameChanged, RecountTimer, qOverload<>(&QTimer::start));
  connect(cbbFilter, &QComboBox::currentTextChanged, RecountTimer, qOverload<>(&QTimer::start));
  connect(chkRecursive, &QCheckBox::toggled, RecountTimer, qOverload<>(&QTimer::start));
  // Unlike the timer's recount, the button goes through Preview, which also warns when no file
  // matches.
  connect(btnPreview, &QPushButton::clicked, this, [this] { Guard([this] { btnPreviewClick(); }); });
  connect(chkFileNameAsColumn, &QCheckBox::toggled, this, [this] { chkFileNameAsColumnChange(); });
  connect(chkMoveFiles, &QCheckBox::toggled, this, [this] { chkMoveFilesChange(); });
}

void TOpenFolderDlg::SetFilterList(const std::vector<std::string>& filters) {
  cbbFilter->clear();
  for (const std::string& f : filters)
    cbbFilter->addItem(QString::fromStdString(f));
  // An empty filter list leaves the box empty, and the scan then uses an empty mask.
  if (cbbFilter->count()) cbbFilter->setCurrentIndex(0);
}

std::string TOpenFolderDlg::DataFolder() const {
  return edtDataFolder->FileName();
}

std::string TOpenFolderDlg::Filter() const {
  return cbbFilter->currentText().toStdString();
}

void TOpenFolderDlg::InitPage(const TPageEntry& entry) {
  // Both pointers are used unchecked later, so a session without them is refused here.
  if (!entry.FolderChoice || !entry.FileSource)
    throw Exception("TOpenFolderDlg: the session is no folder of files");
  ChoiceOptions = entry.FolderChoice;
  SourceOptions = entry.FileSource;
  SourceSet = entry.SourceSet;
  ExcelSource = entry.ExcelSource;
  edtDataFolder->Edit->setFocus(); // what a user fills first
  // A new session keeps the constructor's defaults, and nothing is counted until the user fills
  // the boxes.
  if (!entry.FromSession) return;
  // These setters emit change signals that start the timer. Preview below counts at once, and
  // ShowCount stops the timer so the scan does not run twice.
  edtDataFolder->SetFileName(ChoiceOptions->DataFolder);
  cbbFilter->setCurrentText(QString::fromStdString(ChoiceOptions->Filter));
  chkRecursive->setChecked(ChoiceOptions->Recursive);
  chkFileNameAsColumn->setChecked(ChoiceOptions->FileNameAsColumn);
  chkWithoutExt->setChecked(ChoiceOptions->WithoutFileExt);
  chkMoveFiles->setChecked(ChoiceOptions->MoveFiles);
  edtMoveToFolder->SetFileName(ChoiceOptions->MoveToFolder);
  // Preview rather than ShowCount, so a saved folder that now holds no matching file is reported
  // on entry.
  Preview();
}

void TOpenFolderDlg::SaveToSession() {
  // The boxes' values are stored before AfterLoad runs on the options.
  ChoiceOptions->DataFolder = DataFolder();
  ChoiceOptions->Filter = Filter();
  ChoiceOptions->Recursive = chkRecursive->isChecked();
  ChoiceOptions->FileNameAsColumn = chkFileNameAsColumn->isChecked();
  ChoiceOptions->WithoutFileExt = chkWithoutExt->isChecked();
  ChoiceOptions->MoveFiles = chkMoveFiles->isChecked();
  ChoiceOptions->MoveToFolder = edtMoveToFolder->FileName();
  std::string unread;
  {
    TBusyCursor busy;
    ChoiceOptions->AfterLoad();
    // The file source needs the same name-column flags as the choice, since it builds the rows.
    SourceOptions->FileNameAsColumn = ChoiceOptions->FileNameAsColumn;
    SourceOptions->WithoutFileExt = ChoiceOptions->WithoutFileExt;
    // The next page shows the first file that can be read, whose sheets then apply to all.
    if (SourceSet) {
      // Which file can be read does not hang on a sheet chosen on the next page before (and Back):
      // that page lists the sheets of the file found here.
      struct TSheetAside {
        TExcelSourceOptions* Options;
        std::string Sheet, Written;
        // Both sheet fields are emptied for the span of OpenFirstItem and put back by the
        // destructor, even when OpenFirstItem throws. With no workbook options it does nothing.
        explicit TSheetAside(TExcelSourceOptions* options) : Options(options) {
          if (!Options) return;
          Sheet = std::exchange(Options->Sheet, "");
          Written = std::exchange(Options->SheetAsWritten, "");
        }
        ~TSheetAside() {
          if (!Options) return;
          Options->Sheet = Sheet;
          Options->SheetAsWritten = Written;
        }
      } aside(ExcelSource);
      // A non-empty result is a message about what could not be read.
      unread = SourceSet->OpenFirstItem();
    } else {
      // Without a set, the source reads the choice's current item directly.
      SourceOptions->SetSourceFile(ChoiceOptions->GetCurrentItem());
    }
  }
  // Shown after the block so the busy cursor is gone before the message box appears.
  if (!unread.empty())
    ShowMessage(unread + "\n\nThe sheets are those of " + SourceOptions->SourceFile +
                ". The run counts the file that cannot be read as failed and imports the others.");
}

bool TOpenFolderDlg::ScannedAsShown() const {
  // The trailing delimiter is added on both sides, as ScanAsShown adds it, so "/data" and "/data/"
  // compare equal.
  return Scanner.Folder == platform::rtl::IncludeTrailingPathDelimiter(DataFolder()) &&
         Scanner.FileMask == Filter() && Scanner.Recursive == chkRecursive->isChecked();
}

void TOpenFolderDlg::ScanAsShown() {
  TBusyCursor busy;
  // Reset clears the previous folder's results. With an empty folder box, Scan is skipped and the
  // counts stay as Reset leaves them.
  Scanner.Reset();
  Scanner.SetFolder(platform::rtl::IncludeTrailingPathDelimiter(DataFolder()));
  Scanner.SetFileMask(Filter());
  Scanner.SetRecursive(chkRecursive->isChecked());
  if (!DataFolder().empty()) Scanner.Scan();
}

void TOpenFolderDlg::ShowCount() {
  // A recount still pending from recent typing would only repeat this scan.
  RecountTimer->stop();
  ScanAsShown();
  lblFileCount->setText(QString::fromStdString("Files : " + std::to_string(Scanner.FileCount)));
  lblFirstFile->setText(QString::fromStdString("First File : " + Scanner.FirstFile));
}

void TOpenFolderDlg::Preview() {
  ShowCount();
  if (Scanner.FileCount == 0) ShowMessage("No " + Filter() + " file in this folder.");
}

bool TOpenFolderDlg::CheckFolder() {
  const std::string folder = DataFolder();
  if (folder.empty()) {
    Fail("Please select data folder.", edtDataFolder);
    return false;
  }
  // The target folder is checked only when files are to be moved.
  if (chkMoveFiles->isChecked()) {
    const std::string moveTo = edtMoveToFolder->FileName();
    if (moveTo.empty()) {
      Fail("Please select Move To Folder.", edtMoveToFolder);
      return false;
    }
    if (!platform::rtl::DirectoryExists(moveTo)) {
      Fail("The Move To Folder \"" + moveTo + "\" not exists.", edtMoveToFolder);
      return false;
    }
    // Compared in canonical form, so "/data" and "/data/../data/" count as the same folder.
    if (CanonicalFolder(moveTo) == CanonicalFolder(folder)) {
      Fail("The Move To Folder can not same to Data Folder.", edtMoveToFolder);
      return false;
    }
  }
  // The preview may be of another folder or filter than the boxes show now.
  if (Scanner.FileCount == 0 || !ScannedAsShown()) ScanAsShown();
  if (Scanner.FileCount == 0) {
    Fail("No " + Filter() + " files in " + folder, edtDataFolder);
    return false;
  }
  return true;
}

void TOpenFolderDlg::chkFileNameAsColumnChange() {
  chkWithoutExt->setEnabled(chkFileNameAsColumn->isChecked());
}

void TOpenFolderDlg::chkMoveFilesChange() {
  edtMoveToFolder->setEnabled(chkMoveFiles->isChecked());
}
