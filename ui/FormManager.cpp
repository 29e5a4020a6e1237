/*
 * Manages windows shown as tabs of a QTabWidget. TMDIPager creates each window into a tab and
 * gives it a unique name. It closes tabs from the close button or a right-click menu, and renames
 * them through a reusable dialog. TMDIFormManager owns the pager and adds closing or confirming
 * all tabs. TConvertFormManager shows the log in a modal viewer.
 */
#include "ui/FormManager.h"

#include "core/AppSettings.h"
#include "core/DebugHelper.h"
#include "core/Prompter.h"
#include "platform/rtl/Exception.h"
#include "ui/LogViewerForm.h"
#include "ui/SqlFormBase.h"
#include "ui/TabRenameDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <exception>
#include <new>

TMDIPager::TMDIPager(QWidget* ownerForm, QTabWidget* pageControl)
    : QObject(nullptr), OwnerForm(ownerForm), PageControl(pageControl) {
  TabPopup = new QMenu(ownerForm);
  TabPopup->setObjectName("TabPopup");
  CloseItem = TabPopup->addAction(tr("Close"));
  RenameItem = TabPopup->addAction(tr("Rename"));
  // Both menu actions act on PopupTabIndex, which PrepareTabPopup sets before the menu opens.
  connect(CloseItem, &QAction::triggered, this, [this] { CloseTab(PopupTabIndex); });
  connect(RenameItem, &QAction::triggered, this, [this] { RenameTab(PopupTabIndex); });
  RenameDialog = std::make_unique<TTabRenameDlg>(ownerForm);
  PageControl->setTabsClosable(true);
  PageControl->setMovable(true);
  PageControl->setDocumentMode(true);
  PageControl->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(PageControl->tabBar(), &QWidget::customContextMenuRequested, this, &TMDIPager::ShowTabPopup);
  connect(PageControl, &QTabWidget::tabCloseRequested, this, [this](int index) { CloseTab(index); });
}

TMDIPager::~TMDIPager() = default;

QWidget* TMDIPager::AddForm(const std::function<QWidget*(QWidget* parent)>& make,
                            const std::string& caption) {
  try {
    QWidget* form = make(PageControl);
    if (!form) throw std::runtime_error("no window");
    // Unique names, so that a window can be found by name even after tabs were closed.
    form->setObjectName(QString("TabSheet%1").arg(NextTabNumber++));
    const int index = PageControl->addTab(form, QString::fromStdString(caption).trimmed());
    PageControl->setCurrentIndex(index);
    form->show();
    return form;
  } catch (const std::exception& e) {
    // After RethrowIfOutOfMemory returns, the failure becomes an error prompt and the caller gets
    // nullptr. The prompt names the support address when the setting has one, and otherwise shows
    // the exception text.
    RethrowIfOutOfMemory(e);
    const std::string support = ReadAppSetting("SupportEmail");
    TPromptRequest request;
    request.Kind = TPromptKind::Error;
    request.Caption = "System Error";
    request.Text = support.empty() ? std::string("Form create error: ") + e.what()
                                   : "Form create error, please send mail to " + support + "!";
    Prompter().Ask(request);
    return nullptr;
  }
}

bool TMDIPager::CloseTab(int index) {
  if (index < 0 || index >= PageControl->count()) return false;
  QWidget* form = PageControl->widget(index);
  // The window may refuse, for example while its statement runs.
  if (!form->close()) return false;
  // The tab is looked up again by its widget rather than by the earlier index, since the tab's
  // place may change while the window handles its close.
  PageControl->removeTab(PageControl->indexOf(form));
  delete form;
  return true;
}

void TMDIPager::RenameTab(int index) {
  if (index < 0 || index >= PageControl->count()) return;
  const QString current = PageControl->tabText(index);
  RenameDialog->lblCurrentName->setText(current);
  RenameDialog->edtNewName->setText(current);
  // Confirmed is reset so that an earlier confirmation does not carry over to this dialog.
  RenameDialog->Confirmed = false;
  RenameDialog->exec();
  const QString typed = RenameDialog->edtNewName->text();
  // The index is checked again because tabs may have closed while the modal dialog was open. A
  // blank name leaves the tab text unchanged.
  if (RenameDialog->Confirmed && !typed.trimmed().isEmpty() && index < PageControl->count())
    PageControl->setTabText(index, typed);
}

int TMDIPager::PrepareTabPopup(const QPoint& pos) {
  // tabAt gives -1 when the point is not over a tab; ShowTabPopup then shows no menu.
  PopupTabIndex = PageControl->tabBar()->tabAt(pos);
  if (PopupTabIndex >= 0) PageControl->setCurrentIndex(PopupTabIndex);
  return PopupTabIndex;
}

void TMDIPager::ShowTabPopup(const QPoint& pos) {
  if (PrepareTabPopup(pos) < 0) return;
  // The menu position is in tab-bar coordinates and must be mapped to screen coordinates.
  TabPopup->exec(PageControl->tabBar()->mapToGlobal(pos));
}

TMDIFormManager::TMDIFormManager(QWidget* mainForm, QTabWidget* pageControl)
    : MainForm(mainForm), PageControl(pageControl),
      Pager_(std::make_unique<TMDIPager>(mainForm, pageControl)) {}

TMDIFormManager::~TMDIFormManager() = default;

void TMDIFormManager::ActivatePage(int index) {
  if (index >= 0 && index < PageControl->count()) PageControl->setCurrentIndex(index);
}

int TMDIFormManager::GetPageCount() {
  return PageControl->count();
}

void TMDIFormManager::CloseAll() {
  // Going from the last tab down keeps the lower indices valid. The windows are deleted without
  // being asked to close, so none can refuse.
  for (int i = PageControl->count() - 1; i >= 0; --i) {
    QWidget* form = PageControl->widget(i);
    PageControl->removeTab(i);
    delete form;
  }
}

bool TMDIFormManager::ConfirmCloseAll() {
  // Only TSqlFormBase windows are asked, in tab order. The first refusal stops the loop and leaves
  // that tab in front.
  for (int i = 0; i < PageControl->count(); ++i)
    if (auto* form = qobject_cast<TSqlFormBase*>(PageControl->widget(i))) {
      // The question is about the tab in front.
      PageControl->setCurrentIndex(i);
      if (!form->ConfirmClose()) return false;
    }
  return true;
}

void TConvertFormManager::ShowLog() {
  // A modal viewer on the stack, destroyed when exec returns.
  TLogViewerForm form(MainForm);
  form.SetLogText(TDebugHelper::GetLogText());
  form.exec();
}
