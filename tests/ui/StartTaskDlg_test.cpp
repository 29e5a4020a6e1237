/*
 * Drives the start dialog and the about box through their widgets. The recent-session list passed
 * to the dialog fills the file and folder menus, and each link, picture or menu item leaves a task
 * word in Task, while Close leaves none. The do-not-show box writes ShowTaskListOnLaunch, which
 * the dialog factory reads when it decides whether to show the dialog at launch, and then at most
 * once per factory. The about box shows fixed texts and hides its link unless a home page is set.
 */
#include "ui/StartTaskDlg.h"

#include "core/AppSettings.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/AboutBoxDialog.h"
#include "ui/DialogFactory.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

namespace {

using ui_test::OnModal;

class StartTaskDlg : public ui_test::QtTest {};

TEST_F(StartTaskDlg, RecentSessionsFillTheMenuOfTheirKindAndPickTheSession) {
  // Only the lowercase ".xlf" and ".xln" entries reach the menus. "UPPER.XLF", "notes.txt" and
  // "x.xlf.bak" appear in neither.
  const std::vector<std::string> recent = {"/d/a.xlf",     "/d/n.xln",     "/d/UPPER.XLF",
                                           "/d/b & c.xlf", "/d/notes.txt", "/d/x.xlf.bak"};
  TStartTaskDlg dialog(nullptr, &recent);
  QStringList files, folders;
  for (QAction* a : dialog.pmFileSessions->actions())
    files << a->text();
  for (QAction* a : dialog.pmFolderSessions->actions())
    folders << a->text();
  // Captions are the paths; an ampersand is shown, not taken as a shortcut mark.
  EXPECT_EQ(files, (QStringList{"/d/a.xlf", "/d/b && c.xlf"}));
  EXPECT_EQ(folders, (QStringList{"/d/n.xln"}));
  // Triggering the second file entry puts "Session1To1|" before the path with its single
  // ampersand, and accepts the dialog.
  dialog.pmFileSessions->actions()[1]->trigger();
  EXPECT_EQ(dialog.Task, "Session1To1|/d/b & c.xlf");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  // A fresh dialog is used because the first one has already been accepted.
  TStartTaskDlg other(nullptr, &recent);
  other.pmFolderSessions->actions()[0]->trigger();
  EXPECT_EQ(other.Task, "SessionNTo1|/d/n.xln");
}

TEST_F(StartTaskDlg, EachChoiceGivesItsTaskWordAndCloseGivesNone) {
  const std::vector<std::string> none;
  struct Case {
    std::function<void(TStartTaskDlg&)> Click;
    std::string Task;
  };
  // Links are driven by emitting linkActivated directly, and picture buttons by clicking them.
  const std::vector<Case> cases = {
      {[](TStartTaskDlg& d) { emit d.lblWizardImportFile->linkActivated("#"); }, "Import1To1"},
      {[](TStartTaskDlg& d) { d.Image3->click(); }, "ImportNTo1"},
      {[](TStartTaskDlg& d) { emit d.lblOpenFileSession->linkActivated("#"); }, "Session1To1"},
      {[](TStartTaskDlg& d) { d.Image6->click(); }, "SessionNTo1"},
      {[](TStartTaskDlg& d) { d.btnClose->click(); }, ""},
  };
  for (const Case& c : cases) {
    TStartTaskDlg dialog(nullptr, &none);
    // With no recent sessions, the session box stays disabled.
    EXPECT_FALSE(dialog.cbbFileSessions->isEnabled()) << "no recent session of this kind";
    c.Click(dialog);
    EXPECT_EQ(dialog.Task, c.Task);
  }
}

TEST_F(StartTaskDlg, TheFourPicturesAreDrawnAtOneSize) {
  const std::vector<std::string> none;
  TStartTaskDlg dialog(nullptr, &none);
  for (QToolButton* b : {dialog.Image1, dialog.Image2, dialog.Image3, dialog.Image6}) {
    const QPixmap picture = b->icon().pixmap(b->iconSize());
    // Dividing by the device pixel ratio keeps the check true on dense screens; a 96x96 pixmap at
    // ratio 2 counts as 48x48.
    EXPECT_EQ(picture.size() / picture.devicePixelRatio(), QSize(48, 48)) << b->objectName().toStdString();
  }
}

TEST_F(StartTaskDlg, DoNotShowOnStartIsStoredAndHonouredOncePerRun) {
  const std::vector<std::string> none;
  {
    TStartTaskDlg dialog(nullptr, &none);
    EXPECT_FALSE(dialog.chkNotShow->isChecked()) << "absent setting: shown on start";
    dialog.chkNotShow->click();
    // Ticking the box writes "0", and unticking it writes "-1".
    EXPECT_EQ(ReadAppSetting("ShowTaskListOnLaunch"), "0");
    dialog.chkNotShow->click();
    EXPECT_EQ(ReadAppSetting("ShowTaskListOnLaunch"), "-1");
  }
  TDialogFactory factory;
  // The act is queued before StartTaskOnLaunch, because that call waits in the modal dialog until
  // the act picks the folder import link.
  OnModal<TStartTaskDlg>([](TStartTaskDlg* d) { d->lblWizardImportFolder->linkActivated("#"); });
  EXPECT_EQ(factory.StartTaskOnLaunch(), "ImportNTo1");
  // A second call on the same factory returns "" without opening the dialog again.
  EXPECT_EQ(factory.StartTaskOnLaunch(), "") << "once per run";

  // With the stored "0", a new factory returns "" straight away, and a new dialog shows the box
  // ticked.
  WriteAppSetting("ShowTaskListOnLaunch", "0");
  TDialogFactory next;
  EXPECT_EQ(next.StartTaskOnLaunch(), "") << "switched off: no dialog (it would wait here)";
  TStartTaskDlg dialog(nullptr, &none);
  EXPECT_TRUE(dialog.chkNotShow->isChecked());
}

TEST_F(StartTaskDlg, AboutBoxNamesProductPlatformAndVersion) {
  TAboutBoxDialog about;
  EXPECT_EQ(about.windowTitle(), "About");
  EXPECT_EQ(about.VersionLabel->text(), "Version 4.5 (Release 2 Build 220321)");
  EXPECT_EQ(about.ProductName->text().toStdString(), "Tabulon (" + GetPlatformName() + ")");
  EXPECT_TRUE(about.HyperLink->isHidden()) << "no home page configured";
  // The angle brackets of the address must appear escaped as &lt; and &gt; in the link's text.
  WriteAppSetting("HomePage", "https://example.invalid/<b>");
  TAboutBoxDialog configured;
  EXPECT_FALSE(configured.HyperLink->isHidden());
  EXPECT_TRUE(configured.HyperLink->text().contains("https://example.invalid/&lt;b&gt;"));
}

} // namespace
