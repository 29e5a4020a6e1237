/*
 * Builds the start dialog: two headings, four task rows of picture button and link caption, two
 * drop-downs of recent sessions, a "do not show" box and Close. Every choice ends in Choose, which
 * stores a task word in Task and accepts; Close empties Task and rejects, so after exec an empty
 * Task means nothing was chosen. Recent entries become "Session1To1|path" or "SessionNTo1|path"
 * words, picked by the file's extension. The check box writes the ShowTaskListOnLaunch setting at
 * once, however the dialog then ends.
 */
#include "ui/StartTaskDlg.h"

#include "core/AppSettings.h"
#include "core/MRUListFileStore.h"
#include "platform/rtl/FileUtils.h"
#include "session/SessionManager.h"
#include "ui/FormHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A section heading: the label's own font, bold and a quarter larger, so 8 points becomes 10.
QLabel* Heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont f = label->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.25);
  label->setFont(f);
  return label;
}

// The href is only a placeholder; the constructor reacts to linkActivated without reading the
// link.
QLabel* Link(const QString& text, QWidget* parent) {
  // Our own fixed captions; the link markup only makes them look and act like links.
  auto* label = new QLabel("<a href=\"#\">" + text.toHtmlEscaped() + "</a>", parent);
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  label->setCursor(Qt::PointingHandCursor);
  return label;
}

QToolButton* Picture(QStyle::StandardPixmap pixmap, QWidget* parent) {
  auto* b = new QToolButton(parent);
  // Some of the style's pictures come in small sizes only, and an icon never grows a picture:
  // each is drawn at 48 pixels here so that the four look alike.
  QPixmap picture = parent->style()->standardIcon(pixmap).pixmap(QSize(48, 48));
  // A style that has the picture only at 32 by 32 returns 32 by 32 here, which is then scaled up
  // to 48 by 48; a picture that is not square keeps its proportions within 48.
  if (picture.width() < 48 || picture.height() < 48)
    picture = picture.scaled(QSize(48, 48), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  b->setIcon(QIcon(picture));
  b->setIconSize(QSize(48, 48));
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// InstantPopup opens the menu on the first click; the button has no action of its own.
QToolButton* DropDown(QMenu* menu, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setMenu(menu);
  b->setPopupMode(QToolButton::InstantPopup);
  b->setArrowType(Qt::DownArrow);
  b->setToolTip(QObject::tr("Recent sessions"));
  return b;
}

} // namespace

// Copies the saved tasks in the store's own order; empty when there is no session manager or it
// has no saved-tasks store.
std::vector<std::string> TStartTaskDlg::RecentSessions() {
  std::vector<std::string> list;
  if (!CurrentSessionManager || !CurrentSessionManager->GetSavedTasks()) return list;
  const TMRUListFileStore* store = CurrentSessionManager->GetSavedTasks();
  for (int i = 0; i < store->Count(); ++i)
    list.push_back(store->Get(i));
  return list;
}

// A non-null recent replaces the session manager's list, so the dialog can be filled without one.
TStartTaskDlg::TStartTaskDlg(QWidget* parent, const std::vector<std::string>* recent) : QDialog(parent) {
  setObjectName("StartTaskDlg");
  setWindowTitle(tr("Start a task - Tabulon"));
  lbl1 = Heading(tr("Wizard Import"), this);
  lbl3 = Heading(tr("Open Saved Session"), this);
  lblWizardImportFile = Link(tr("Wizard - 1 File To 1 Table"), this);
  lblWizardImportFile->setObjectName("lblWizardImportFile");
  lblWizardImportFolder = Link(tr("Wizard - N Files To 1 Table "), this);
  lblWizardImportFolder->setObjectName("lblWizardImportFolder");
  lblOpenFileSession = Link(tr("Session - 1 File To 1 Table"), this);
  lblOpenFileSession->setObjectName("lblOpenFileSession");
  lblOpenFolderSession = Link(tr("Session - N Files To 1 Table"), this);
  lblOpenFolderSession->setObjectName("lblOpenFolderSession");
  Image2 = Picture(QStyle::SP_FileIcon, this);
  Image3 = Picture(QStyle::SP_DirIcon, this);
  Image1 = Picture(QStyle::SP_DialogOpenButton, this);
  Image6 = Picture(QStyle::SP_DirOpenIcon, this);
  pmFileSessions = new QMenu(this);
  pmFileSessions->setObjectName("pmFileSessions");
  pmFolderSessions = new QMenu(this);
  pmFolderSessions->setObjectName("pmFolderSessions");
  cbbFileSessions = DropDown(pmFileSessions, this);
  cbbFileSessions->setObjectName("cbbFileSessions");
  cbbFolderSessions = DropDown(pmFolderSessions, this);
  cbbFolderSessions->setObjectName("cbbFolderSessions");
  chkNotShow = new QCheckBox(tr("Do not show on start"), this);
  chkNotShow->setObjectName("chkNotShow");
  btnClose = new QPushButton(tr("Close"), this);
  btnClose->setObjectName("btnClose");

  // Three columns: picture, caption, drop-down. Headings span all three, wizard captions take the
  // last two since wizards have no recent list, and column 1 stretches so the drop-downs stay at
  // the right edge.
  auto* grid = new QGridLayout;
  grid->addWidget(lbl1, 0, 0, 1, 3);
  grid->addWidget(Image2, 1, 0);
  grid->addWidget(lblWizardImportFile, 1, 1, 1, 2);
  grid->addWidget(Image3, 2, 0);
  grid->addWidget(lblWizardImportFolder, 2, 1, 1, 2);
  grid->addWidget(lbl3, 3, 0, 1, 3);
  grid->addWidget(Image1, 4, 0);
  grid->addWidget(lblOpenFileSession, 4, 1);
  grid->addWidget(cbbFileSessions, 4, 2);
  grid->addWidget(Image6, 5, 0);
  grid->addWidget(lblOpenFolderSession, 5, 1);
  grid->addWidget(cbbFolderSessions, 5, 2);
  grid->setColumnStretch(1, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(chkNotShow);
  bottom->addStretch();
  bottom->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addSpacing(layout->spacing() * 2);
  layout->addLayout(bottom);

  // Caption and picture of a row give the same task word; task points to a string literal, so the
  // lambdas may keep it.
  auto on = [this](QLabel* label, QToolButton* picture, const char* task) {
    connect(label, &QLabel::linkActivated, this, [this, task] { Choose(task); });
    connect(picture, &QToolButton::clicked, this, [this, task] { Choose(task); });
  };
  on(lblWizardImportFile, Image2, "Import1To1");
  on(lblWizardImportFolder, Image3, "ImportNTo1");
  on(lblOpenFileSession, Image1, "Session1To1");
  on(lblOpenFolderSession, Image6, "SessionNTo1");
  connect(btnClose, &QPushButton::clicked, this, [this] {
    Task.clear();
    reject();
  });

  FillSessionMenus(recent ? *recent : RecentSessions());
  // The box shows the inverse of ShowTaskListOnLaunch, read as true when unset, so a first start
  // shows it unchecked; setChecked does not emit clicked, so nothing is written here.
  chkNotShow->setChecked(!ReadAppBool("ShowTaskListOnLaunch", true));
  connect(chkNotShow, &QCheckBox::clicked, this, &TStartTaskDlg::chkNotShowClick);
  Task.clear();
}

// Rebuilds both menus: an entry ending in ".xlf" goes to the file menu, ".xln" to the folder menu,
// any other is left out. For "data.xlf" the item's task word is "Session1To1|data.xlf". A menu
// left empty disables its button.
void TStartTaskDlg::FillSessionMenus(const std::vector<std::string>& recent) {
  pmFileSessions->clear();
  pmFolderSessions->clear();
  for (const std::string& entry : recent) {
    const std::string ext = platform::rtl::ExtractFileExt(entry);
    QMenu* menu = ext == ".xlf" ? pmFileSessions : ext == ".xln" ? pmFolderSessions : nullptr;
    if (!menu) continue;
    const char* prefix = menu == pmFileSessions ? "Session1To1|" : "SessionNTo1|";
    // The path is the caption; '&' in it is a character, not a shortcut mark.
    QAction* item = menu->addAction(MenuText(entry));
    item->setData(QString::fromStdString(entry));
    connect(item, &QAction::triggered, this, [this, prefix, entry] { Choose(prefix + entry); });
  }
  cbbFileSessions->setEnabled(!pmFileSessions->isEmpty());
  cbbFolderSessions->setEnabled(!pmFolderSessions->isEmpty());
}

// Task is set before accept so the caller finds it once exec returns.
void TStartTaskDlg::Choose(const std::string& task) {
  Task = task;
  accept();
}

void TStartTaskDlg::chkNotShowClick() {
  WriteAppSetting("ShowTaskListOnLaunch", chkNotShow->isChecked() ? "0" : "-1");
}
