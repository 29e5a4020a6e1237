/*
 * Builds the common frame of the wizard pages and routes their buttons and closing. The step tree
 * sits at a fixed 160 pixels on the left; the page's client layout and the Back, Next and Cancel
 * row sit on the right. Next runs the page's Check, then SaveToSession under Guard, and calls
 * OnNext only when saving raised nothing; Back, Close and Cancel first ask CanLeave. A page shown
 * without an entry counts as returned to, after which Cancel and Escape hand the close to OnClose
 * instead of closing the window. TPageEntry::For casts the session's options once into the kinds
 * the pages use.
 */
#include "ui/WizardDlg.h"

#include "core/Prompter.h"
#include "database/DBObjectFactory.h"
#include "database/TableDestOptions.h"
#include "platform/rtl/Exception.h"
#include "session/ConvertSession.h"
#include "session/DestDataViewer.h"
#include "session/RowvaneSessionObjectFactory.h"
#include "source/ExcelSourceOptions.h"
#include "source/FolderChoiceOptions.h"
#include "ui/FormHelpers.h"
#include "ui/WizardTree.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TWizardDlg::TWizardDlg(QWidget* parent) : QDialog(parent) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  WizardTree = new TWizardTree(this);
  WizardTree->setFixedWidth(160);
  // Default steps with Config current, until the wizard calls SetStep.
  WizardTree->SetItems({"Start", "Config", "Preview", "Summary", "Finish"});
  WizardTree->SetItemIndex(1);
  pnlClient = new QWidget(this);
  pnlClient->setObjectName("pnlClient");
  ClientLayout = new QVBoxLayout(pnlClient);
  ClientLayout->setContentsMargins(0, 0, 0, 0);
  btnBack = new QPushButton(tr("< Back"), this);
  btnBack->setObjectName("btnBack");
  btnNext = new QPushButton(tr("Next >"), this);
  btnNext->setObjectName("btnNext");
  btnNext->setDefault(true);
  btnCancel = new QPushButton(tr("Cancel"), this);
  btnCancel->setObjectName("btnCancel");
  ButtonRow = new QHBoxLayout;
  ButtonRow->addStretch(1);
  ButtonRow->addWidget(btnBack);
  ButtonRow->addWidget(btnNext);
  ButtonRow->addWidget(btnCancel);
  auto* right = new QVBoxLayout;
  right->addWidget(pnlClient, 1);
  right->addLayout(ButtonRow);
  auto* frame = new QHBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);
  frame->addWidget(WizardTree);
  auto* margin = new QWidget(this);
  margin->setLayout(right);
  frame->addWidget(margin, 1);
  connect(btnBack, &QPushButton::clicked, this, [this] { DoBack(); });
  connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { DoCancel(); });
  resize(fontMetrics().averageCharWidth() * 120, fontMetrics().lineSpacing() * 34);
}

TWizardDlg::~TWizardDlg() = default;

// An abort gives false without a message; any other std::exception is shown as an error and gives
// false; exceptions of other types pass through.
bool TWizardDlg::Guard(const std::function<void()>& work) {
  try {
    work();
    return true;
  } catch (const EAbort&) {
    // A look-up that the user ended (Cancel, closing the page): nothing to say.
    return false;
  } catch (const std::exception& e) {
    RethrowIfOutOfMemory(e);
    // A busy cursor left by the work must not stay over the message.
    while (QApplication::overrideCursor())
      QApplication::restoreOverrideCursor();
    ShowMessage(e.what(), TPromptKind::Error);
    return false;
  }
}

void TWizardDlg::StartWizard(const TPageEntry& entry) {
  InitPage(entry);
  // Marked as shown, so a later ShowPage does not set the modality again.
  FShown = true;
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
}

void TWizardDlg::ShowPage(const TPageEntry* entry) {
  // Shown without an entry means the wizard came back to this page; the flag stays set from then
  // on.
  if (!entry) FReturnedTo = true;
  if (!FShown) {
    FShown = true;
    setWindowModality(Qt::ApplicationModal);
  }
  // Shown before it is filled: a message that filling it raises (a downloaded file that cannot
  // be read) stands over this page and its step, not over an empty screen.
  show();
  raise();
  activateWindow();
  if (entry) InitPage(*entry);
}

void TWizardDlg::btnNextClick() {
  if (Check()) DoNext();
}

void TWizardDlg::DoNext() {
  // A SaveToSession that raises refuses the step: Guard shows the message and returns false, so
  // OnNext is not called.
  bool saved = Guard([this] { SaveToSession(); });
  // Every override cursor is removed whether or not the save succeeded.
  while (QApplication::overrideCursor())
    QApplication::restoreOverrideCursor();
  if (saved && OnNext) OnNext(this);
}

void TWizardDlg::DoBack() {
  if (!CanLeave()) return;
  if (OnBack) OnBack(this);
}

bool TWizardDlg::DoClose() {
  if (!CanLeave()) return false;
  bool allow = true;
  // Allow starts true; the handler may set it false to keep the page open.
  if (OnClose) OnClose(this, allow);
  return allow;
}

void TWizardDlg::DoCancel() {
  if (!CanLeave()) return;
  // A page the wizard came back to leaves the closing to OnClose and does not close its own
  // window.
  if (FReturnedTo) {
    bool allow = true;
    if (OnClose) OnClose(this, allow);
    return;
  }
  close();
}

void TWizardDlg::closeEvent(QCloseEvent* event) {
  // Once one close has been allowed, later close events are accepted without asking DoClose and
  // OnClose again.
  if (Closing) {
    event->accept();
    return;
  }
  if (!DoClose()) {
    event->ignore();
    return;
  }
  Closing = true;
  event->accept();
}

void TWizardDlg::reject() {
  // Escape: as Cancel.
  DoCancel();
}

void TWizardDlg::SetStep(const std::vector<std::string>& stepNames, int index) {
  QStringList items;
  for (const std::string& s : stepNames)
    items << QString::fromStdString(s);
  WizardTree->SetItems(items);
  WizardTree->SetItemIndex(index);
  // The title is the step's text up to its first "=": "Config=Settings" gives "Config". An index
  // out of range keeps the old title.
  if (index >= 0 && index < static_cast<int>(stepNames.size())) {
    const std::string& entry = stepNames[index];
    const size_t eq = entry.find('=');
    setWindowTitle(QString::fromStdString(eq == std::string::npos ? entry : entry.substr(0, eq)));
  }
}

void TWizardDlg::DisableBackButton() {
  // Found by object name; nothing happens when no push button of that name exists.
  if (auto* b = qobject_cast<QPushButton*>(GetComponentByName(this, "btnBack"))) b->setEnabled(false);
}

void TWizardDlg::ComboBoxDropDown(QComboBox* sender) {
  FitComboDropDownWidth(sender);
}

// Each pointer is set only when the session's option object is of that kind; the dynamic_casts
// leave the others null, so a source that is not a file source leaves FileSource null.
TPageEntry TPageEntry::For(TConvertSession& session, bool firstPage, bool fromSession) {
  TPageEntry entry;
  entry.FirstPage = firstPage;
  entry.FromSession = fromSession;
  if (session.SourceSetOptions) entry.Source = session.SourceSetOptions->SourceOptions.get();
  entry.FileSource = dynamic_cast<TFileSourceOptions*>(entry.Source);
  entry.ExcelSource = dynamic_cast<TExcelSourceOptions*>(entry.Source);
  if (session.DestSetOptions) entry.Dest = session.DestSetOptions->DestOptions.get();
  entry.TableDest = dynamic_cast<TTableDestOptions*>(entry.Dest);
  entry.SourceSet = dynamic_cast<TNItemSourceSetOptions*>(session.SourceSetOptions);
  if (entry.SourceSet)
    entry.FolderChoice = dynamic_cast<TFolderChoiceOptions*>(entry.SourceSet->ChoiceOptions.get());
  entry.ItemMap = dynamic_cast<TNToNItemMapOptions*>(session.ItemMapOptions);
  entry.DestIsFileSet = session.ConvertTypeOptions && IsFileSetType(session.ConvertTypeOptions->DestType);
  // Dictionary and connection come from the global destination factory, not from the session, and
  // stay null when it is not set.
  if (DestDBObjectFactory) {
    entry.Dictionary = DestDBObjectFactory->GetDictionary();
    entry.DestConnection = DestDBObjectFactory->GetConnection();
  }
  // Only a session whose factory is a TRowvaneSessionObjectFactory gets a viewer maker; otherwise
  // NewDestDataViewer stays empty.
  if (auto* family = dynamic_cast<TRowvaneSessionObjectFactory*>(&session.GetFactory()))
    entry.NewDestDataViewer = [family](const std::string& destType) {
      return family->NewDestDataViewer(destType);
    };
  return entry;
}
