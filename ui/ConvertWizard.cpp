/*
 * Builds a conversion session from type options, creates the pages of a 1-to-1, N-to-1 or N-to-N
 * wizard for it and moves the user through them as one window. A concrete wizard's constructor
 * calls Init, which makes the session through CurrentSessionObjectFactory, asks the subclass for
 * its step names and pages, and gives each page the session, its step and callbacks into GoNext,
 * GoBack and ClosePages. Run and OpenSessionFile show the first page and then spin a local event
 * loop that ClosePages quits. The factory picks the subclass from the options' shape and installs
 * main-window hooks that start a wizard inside TWizardDlg::Guard.
 */
#include "ui/ConvertWizard.h"

#include "core/AppSettings.h"
#include "core/Log.h"
#include "database/TableDestOptions.h"
#include "platform/db/DBError.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/ConvertTypeOptions.h"
#include "ui/FormHelpers.h"
#include "ui/Lookup.h"
#include "ui/MainForm.h"
#include "ui/WizardPageFactory.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

// The options wait in PendingOptions until Init moves them into the session; the constructor
// itself builds nothing.
TConvertWizard::TConvertWizard(std::unique_ptr<TConvertTypeOptions> options)
    : PendingOptions(std::move(options)) {}

void TConvertWizard::Init() {
  // Init runs from each concrete wizard's constructor, where the virtual FillStepNames and
  // CreatePages already resolve to that subclass's overrides.
  SessionObjectFactory = CurrentSessionObjectFactory;
  if (!SessionObjectFactory) throw Exception("TConvertWizard: no session object factory");
  Session = SessionObjectFactory->NewSessionByType(std::move(PendingOptions));
  // From here on ConvertTypeOptions points into the session, which owns the options; the global is
  // set to the same object, and the destructor clears it.
  ConvertTypeOptions = Session->ConvertTypeOptions;
  CurrentConvertTypeOptions = ConvertTypeOptions;
  Handles = TPageEntry::For(*Session);
  FillStepNames();
  CreatePages();
  // SetStep gives every page the whole list of step names and its own index, so StepNames must
  // list the steps in the order CreatePages added the pages.
  for (size_t i = 0; i < Pages.size(); ++i) {
    TWizardDlg* page = Pages[i].get();
    page->OnNext = [this](TWizardDlg* p) { GoNext(p); };
    page->OnBack = [this](TWizardDlg* p) { GoBack(p); };
    // The close callback ignores its bool argument; every close, from any page, ends the whole
    // wizard.
    page->OnClose = [this](TWizardDlg* p, bool&) { ClosePages(p); };
    page->Session = Session.get();
    page->SetStep(StepNames, static_cast<int>(i));
  }
}

TConvertWizard::~TConvertWizard() {
  // The global is cleared only while it still points at this wizard's options, so a wizard made
  // later keeps its own.
  if (CurrentConvertTypeOptions == ConvertTypeOptions) CurrentConvertTypeOptions = nullptr;
  // The pages go before the session they point at.
  Pages.clear();
  Session.reset();
}

// Pages takes ownership of the raw page pointer; the subclass fields that also hold it stay valid
// as long as the wizard lives.
void TConvertWizard::AddPage(TWizardDlg* page) {
  Pages.emplace_back(page);
}

int TConvertWizard::IndexOf(TWizardDlg* page) const {
  for (size_t i = 0; i < Pages.size(); ++i)
    if (Pages[i].get() == page) return static_cast<int>(i);
  // A page that is not one of this wizard's gives -1, which GoNext and GoBack treat as nothing to
  // do.
  return -1;
}

void TConvertWizard::Start() {
  if (Pages.empty()) return;
  Finished_ = false;
  PlacePages();
  // Only the first page is started; the others are shown later by GoNext and GoBack.
  Pages[0]->StartWizard(EntryFor(true));
}

TPageEntry TConvertWizard::EntryFor(bool firstPage) const {
  TPageEntry entry = Handles;
  entry.FirstPage = firstPage;
  entry.FromSession = FromSession;
  return entry;
}

void TConvertWizard::PlacePages() {
  // One size for every page, the largest any of them asks for, so that the window keeps its
  // size from page to page; centred on the window that started the wizard (else the screen).
  QSize size(0, 0);
  // Each page's current size and minimum size hint widen the common size; for example pages of
  // 600x400 and 640x380 give 640x400.
  for (auto& p : Pages)
    size = size.expandedTo(p->size()).expandedTo(p->minimumSizeHint());
  QRect area;
  QWidget* owner = Owner ? Owner.data() : QApplication::activeWindow();
  // An active window that is one of the wizard's own pages is no place to centre on, so the screen
  // is used instead.
  if (owner && owner->isVisible() && !IsPage(owner))
    area = owner->frameGeometry();
  else if (QScreen* screen = QGuiApplication::primaryScreen())
    area = screen->availableGeometry();
  // The whole window, frame and all, within the screen's free area: centred on a main window
  // that fills a small screen, the pages would start left of it and above it.
  QWidget* reference = owner && owner->isVisible() && !IsPage(owner) ? owner : nullptr;
  // For a free screen area of 0,0 to 1919,1079 the centre is (959,539), and a 640x400 page starts
  // at (639,339); without a valid area the pages are resized but not moved.
  QPoint topLeft = area.isValid() ? area.center() - QPoint(size.width() / 2, size.height() / 2) : QPoint();
  FitIntoScreen(topLeft, size, reference);
  for (auto& p : Pages) {
    p->resize(size);
    if (area.isValid()) p->move(topLeft);
  }
}

bool TConvertWizard::IsPage(const QWidget* w) const {
  for (auto& p : Pages)
    if (p.get() == w) return true;
  return false;
}

void TConvertWizard::StartFromSessionFile(const std::string& fileName) {
  TLog::GetGlobalLogger()->Debug("Load session file: " + fileName);
  // Loading reads the target table's columns, which waits on a table that another session holds
  // locked: the windows go on meanwhile, and such a lock is said after a few seconds.
  QWidget* window = Owner ? Owner->window() : QApplication::activeWindow();
  try {
    TLookup::Run(window, Handles.DestConnection, [&] { Session->LoadFromFile(fileName); });
  } catch (const std::exception& e) {
    // Any error other than a lock wait timeout, or one with no destination table to name, goes out
    // unchanged.
    if (!IsLockWaitTimeout(e) || !Handles.TableDest) throw;
    throw Exception(TLookup::LockedText(platform::rtl::Trim(Handles.TableDest->DestTable())));
  }
  // The program's own copy of the last run (recent.xlf in the settings folder) is no folder of
  // the user's.
  if (platform::rtl::ExtractFilePath(fileName) != GetAppDataDir())
    SetLastSessionFolder(platform::rtl::ExtractFilePath(fileName));
  // Set before Start, so that EntryFor passes it to the first page.
  FromSession = true;
  Start();
}

void TConvertWizard::Run() {
  // Cleared so that a plain run does not start as if loaded from a file.
  FromSession = false;
  Start();
  Wait();
}

void TConvertWizard::OpenSessionFile(const std::string& fileName) {
  StartFromSessionFile(fileName);
  Wait();
}

void TConvertWizard::Wait() {
  // Returns at once when the wizard closed during Start or has no pages, since nothing would ever
  // quit the loop.
  if (Finished_ || Pages.empty()) return;
  QEventLoop loop;
  // Loop is published only while the nested loop runs, so ClosePages can quit it.
  Loop = &loop;
  loop.exec();
  Loop = nullptr;
}

void TConvertWizard::GoNext(TWizardDlg* page) {
  const int i = IndexOf(page);
  // The last page has no next page, so a Next from it does nothing here.
  if (i < 0 || i + 1 >= static_cast<int>(Pages.size())) return;
  TWizardDlg* next = Pages[i + 1].get();
  // One window to the user: the next page takes the place and the size of this one (the
  // frame's place: a window not shown yet has no frame to add to a client-area geometry).
  next->resize(page->size());
  next->move(page->pos());
  page->hide();
  // A page entered forward gets a fresh entry and is filled again from the session.
  const TPageEntry entry = EntryFor(false);
  next->ShowPage(&entry);
}

void TConvertWizard::GoBack(TWizardDlg* page) {
  const int i = IndexOf(page);
  // Index 0, the first page, and -1, an unknown page, have no previous page.
  if (i <= 0) return;
  TWizardDlg* previous = Pages[i - 1].get();
  previous->resize(page->size());
  previous->move(page->pos());
  page->hide();
  // A null entry leaves the previous page as the user left it.
  previous->ShowPage(nullptr);
}

void TConvertWizard::ClosePages(TWizardDlg* sender) {
  // Closing a page can call back into ClosePages through its close callback; the flag turns those
  // nested calls into no-ops.
  if (Closing) return;
  Closing = true;
  for (auto& p : Pages) {
    if (p.get() == sender) continue;
    p->Closing = true;
    p->close();
  }
  if (sender) {
    // A page that handed its Cancel to the wizard closes with the others.
    sender->Closing = true;
    sender->close();
  }
  // Finished_ lets a later Wait return at once; quitting the loop ends Run or OpenSessionFile.
  Finished_ = true;
  if (Loop) Loop->quit();
}

T1To1Wizard::T1To1Wizard(std::unique_ptr<TConvertTypeOptions> options) : TConvertWizard(std::move(options)) {
  Init();
}

bool T1To1Wizard::IsUrl() const {
  return ConvertTypeOptions->SourceStoreType == "Url";
}

// A URL source gives five steps, Open Url, Config Source, Set Target, Summary, Convert Data; any
// other source gives four, without Open Url and Config Source but with Open Source.
void T1To1Wizard::FillStepNames() {
  if (IsUrl()) {
    StepNames.push_back("Open Url");
    StepNames.push_back("Config Source");
  } else {
    StepNames.push_back("Open Source");
  }
  StepNames.insert(StepNames.end(), {"Set Target", "Summary", "Convert Data"});
}

void T1To1Wizard::CreatePages() {
  const TConvertTypeOptions& o = *ConvertTypeOptions;
  // The URL page comes first and the source page follows it as the Config Source step, so only the
  // first page loses its Back button.
  if (IsUrl()) {
    OpenUrlPage = TWizardPageFactory::NewOpenUrlDlg(o);
    AddPage(OpenUrlPage);
    OpenUrlPage->DisableBackButton();
    OpenSourcePage = TWizardPageFactory::NewOpenSourceDlg(o);
    AddPage(OpenSourcePage);
  } else {
    OpenSourcePage = TWizardPageFactory::NewOpenSourceDlg(o);
    AddPage(OpenSourcePage);
    OpenSourcePage->DisableBackButton();
  }
  SetTargetPage = TWizardPageFactory::NewSetTargetDlg(o);
  AddPage(SetTargetPage);
  SummaryPage = TWizardPageFactory::NewSummaryDlg(o);
  AddPage(SummaryPage);
  OutputPage = TWizardPageFactory::NewOutputDlg(o);
  AddPage(OutputPage);
}

void TNItemWizard::FillStepNames() {
  // For a file source in an N-to-1 wizard this gives Open Source Set, Config Source, Set Target,
  // Summary, Convert Data.
  IsFileSource =
      TConvertSessionObjectFactory::IsFileSourceType(RemoveSetSuffix(ConvertTypeOptions->SourceType));
  StepNames.push_back("Open Source Set");
  if (IsFileSource) StepNames.push_back("Config Source");
  for (const std::string& step : TargetStepNames())
    StepNames.push_back(step);
  StepNames.insert(StepNames.end(), {"Summary", "Convert Data"});
}

void TNItemWizard::CreatePages() {
  const TConvertTypeOptions& o = *ConvertTypeOptions;
  // Computed again with the same expression as in FillStepNames, so the pages match the step
  // names.
  IsFileSource = TConvertSessionObjectFactory::IsFileSourceType(RemoveSetSuffix(o.SourceType));
  OpenSourceSetPage = TWizardPageFactory::NewSourceSetDlg(o);
  AddPage(OpenSourceSetPage);
  // The first page of a set wizard has no way back.
  OpenSourceSetPage->btnBack->hide();
  if (IsFileSource) {
    OpenSourcePage = TWizardPageFactory::NewOpenSourceDlg(o);
    AddPage(OpenSourcePage);
  }
  CreateTargetPages();
  SummaryPage = TWizardPageFactory::NewSummaryDlg(o);
  AddPage(SummaryPage);
  OutputPage = TWizardPageFactory::NewOutputDlg(o);
  AddPage(OutputPage);
}

TNTo1Wizard::TNTo1Wizard(std::unique_ptr<TConvertTypeOptions> options) : TNItemWizard(std::move(options)) {
  Init();
}

void TNTo1Wizard::CreateTargetPages() {
  SetTargetPage = TWizardPageFactory::NewSetTargetDlg(*ConvertTypeOptions);
  AddPage(SetTargetPage);
}

TNToNWizard::TNToNWizard(std::unique_ptr<TConvertTypeOptions> options) : TNItemWizard(std::move(options)) {
  Init();
}

// Two target pages, in the order of TargetStepNames: the target set, then the item map.
void TNToNWizard::CreateTargetPages() {
  SetTargetSetPage = TWizardPageFactory::NewSetTargetSetDlg(*ConvertTypeOptions);
  AddPage(SetTargetSetPage);
  ItemMapPage = TWizardPageFactory::NewItemMapDlg(*ConvertTypeOptions);
  AddPage(ItemMapPage);
}

std::unique_ptr<TConvertWizard>
TConvertWizardFactory::NewWizard(std::unique_ptr<TConvertTypeOptions> options) {
  TLog::GetGlobalLogger()->Debug("NewWizard, ConvertTypeOptions, " + options->GetInfoText());
  // The checks run in this order and the first that holds decides.
  if (options->IsOneToOne()) return std::make_unique<T1To1Wizard>(std::move(options));
  if (options->IsNToOne()) return std::make_unique<TNTo1Wizard>(std::move(options));
  if (options->IsNToN()) return std::make_unique<TNToNWizard>(std::move(options));
  throw Exception("NewWizard Error");
}

namespace {
void BringToFront(QWidget* mainForm) {
  if (!mainForm) return;
  mainForm->raise();
  mainForm->activateWindow();
}
} // namespace

void TConvertWizardFactory::RunWizard(std::unique_ptr<TConvertTypeOptions> options, QWidget* mainForm) {
  auto wizard = NewWizard(std::move(options));
  // The owner is set before Run so that PlacePages centres the pages on the main window; the
  // wizard, its pages and then its session go when this function returns.
  wizard->Owner = mainForm;
  wizard->Run();
  // Once the wizard has closed, the main window is raised and activated again.
  BringToFront(mainForm);
}

void TConvertWizardFactory::RunWizardByType(const std::string& convertType, QWidget* mainForm) {
  RunWizard(TConvertTypeOptions::CreateFromConvertType(convertType), mainForm);
}

void TConvertWizardFactory::OpenSessionWizard(const std::string& fileName,
                                              std::unique_ptr<TConvertTypeOptions> options,
                                              QWidget* mainForm) {
  auto wizard = NewWizard(std::move(options));
  wizard->Owner = mainForm;
  wizard->OpenSessionFile(fileName);
  BringToFront(mainForm);
}

void TConvertWizardFactory::OpenSessionByType(const std::string& fileName, const std::string& convertType,
                                              QWidget* mainForm) {
  auto options = TConvertTypeOptions::CreateFromConvertType(convertType);
  // The options are prepared from the file before the wizard exists, because the wizard picks its
  // pages in its constructor (the 1-to-1 wizard reads SourceStoreType through IsUrl).
  options->LoadSourceStoreType(fileName);
  OpenSessionWizard(fileName, std::move(options), mainForm);
}

void TConvertWizardFactory::InstallMainFormHooks() {
  TMainFormHooks& h = MainFormHooks();
  // Each hook runs the factory call inside TWizardDlg::Guard; the options are moved into the call
  // from the lambda's own parameter.
  h.RunWizard = [](std::unique_ptr<TConvertTypeOptions> options, QWidget* owner) {
    TWizardDlg::Guard([&] { RunWizard(std::move(options), owner); });
  };
  h.RunWizardByType = [](const std::string& type, QWidget* owner) {
    TWizardDlg::Guard([&] { RunWizardByType(type, owner); });
  };
  h.OpenSessionByType = [](const std::string& file, const std::string& type, QWidget* owner) {
    TWizardDlg::Guard([&] { OpenSessionByType(file, type, owner); });
  };
}
