/*
 * Tests the tab manager that shows forms as closable tabs of a QTabWidget in a main window. Forms
 * are made through a factory passed to the pager's AddForm, which names the tab with a trimmed
 * caption and makes it current. Closing goes through each widget's closeEvent, so a page can
 * refuse; the tab popup acts on the tab under the mouse; renaming goes through a modal
 * TTabRenameDlg; a throwing factory yields an error prompt and no tab.
 */
#include "ui/FormManager.h"

#include "core/Prompter.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/TabRenameDlg.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

using ui_test::OnModal;

// A tab's window that refuses to close while its work runs.
class TBusyPage : public QWidget {
public:
  using QWidget::QWidget;
  // Set by the tests; while true, closeEvent ignores the close, so a close request must leave the
  // tab in place.
  bool Busy = false;

protected:
  void closeEvent(QCloseEvent* e) override {
    if (Busy)
      e->ignore();
    else
      e->accept();
  }
};

class FormManager : public ui_test::QtTest {
protected:
  void SetUp() override {
    QtTest::SetUp();
    main_ = std::make_unique<QMainWindow>();
    tabs_ = new QTabWidget(main_.get());
    main_->setCentralWidget(tabs_);
    main_->resize(800, 400);
    main_->show();
    manager_ = std::make_unique<TConvertFormManager>(main_.get(), tabs_);
  }
  void TearDown() override {
    // The manager goes first so it never outlives the main window and the tab widget it points to,
    // which the main window owns.
    manager_.reset();
    main_.reset();
    QtTest::TearDown();
  }
  TBusyPage* Add(const std::string& caption) {
    // The static_cast holds because the factory passed here always makes a TBusyPage.
    return static_cast<TBusyPage*>(
        manager_->Pager()->AddForm([](QWidget* parent) { return new TBusyPage(parent); }, caption));
  }
  QStringList Captions() const {
    QStringList c;
    for (int i = 0; i < tabs_->count(); ++i)
      c << tabs_->tabText(i);
    return c;
  }
  std::unique_ptr<QMainWindow> main_;
  QTabWidget* tabs_ = nullptr;
  std::unique_ptr<TConvertFormManager> manager_;
};

TEST_F(FormManager, WindowsOpenAsTabsWithTrimmedCaptionsAndCloseAllFreesThem) {
  // The leading blank of " Query" is trimmed; backticks and asterisks in captions stay as typed.
  QPointer<TBusyPage> a = Add(" Query");
  QPointer<TBusyPage> b = Add("select * from `t`");
  QPointer<TBusyPage> c = Add("data.sql");
  EXPECT_EQ(Captions(), (QStringList{"Query", "select * from `t`", "data.sql"}));
  EXPECT_EQ(manager_->GetPageCount(), 3);
  EXPECT_EQ(tabs_->currentWidget(), c.data()) << "a new tab becomes the current one";
  EXPECT_TRUE(tabs_->tabsClosable());
  // Window names stay unique after a tab was closed.
  manager_->Pager()->CloseTab(0);
  QPointer<TBusyPage> d = Add("again");
  EXPECT_NE(d->objectName(), b->objectName());
  EXPECT_NE(d->objectName(), c->objectName());
  // With a gone, index 0 is now page b.
  manager_->ActivatePage(0);
  EXPECT_EQ(tabs_->currentWidget(), b.data());
  manager_->CloseAll();
  EXPECT_EQ(manager_->GetPageCount(), 0);
  // QPointer turns null once its widget is deleted, so this proves CloseAll freed every page.
  EXPECT_TRUE(a.isNull() && b.isNull() && c.isNull() && d.isNull());
}

TEST_F(FormManager, PopupOnAnInactiveTabActsOnThatTabAndNoTabMeansNothing) {
  Add("first");
  QPointer<TBusyPage> second = Add("second");
  Add("third");
  manager_->ActivatePage(2);
  TMDIPager* pager = manager_->Pager();
  const QPoint onSecond = tabs_->tabBar()->tabRect(1).center();
  // The point lies on the second tab: the popup reports index 1 and activates that tab, so
  // CloseItem then closes it although the third was current.
  EXPECT_EQ(pager->PrepareTabPopup(onSecond), 1);
  EXPECT_EQ(tabs_->currentIndex(), 1) << "the tab under the mouse becomes active first";
  pager->CloseItem->trigger();
  EXPECT_TRUE(second.isNull());
  EXPECT_EQ(Captions(), (QStringList{"first", "third"}));

  // A point on no tab returns -1, after which both menu items must do nothing.
  EXPECT_EQ(pager->PrepareTabPopup(QPoint(-50, -50)), -1);
  pager->CloseItem->trigger();
  pager->RenameItem->trigger(); // would block on the dialog if it acted
  EXPECT_EQ(Captions(), (QStringList{"first", "third"}));
}

TEST_F(FormManager, RenameTakesTheTextAsTypedButNotBlanks) {
  Add("Query");
  TMDIPager* pager = manager_->Pager();
  struct Case {
    QString Typed;
    bool Ok;
    QString Expected;
  };
  // Accepted text is kept untrimmed and markup stays literal; blanks-only text and a cancelled
  // dialog leave the previous name. Each round the dialog must show the current name.
  const std::vector<Case> cases = {
      {"  my query  ", true, "  my query  "},
      {"   ", true, "  my query  "},
      {"other", false, "  my query  "},
      {"<b>bold</b> & co", true, "<b>bold</b> & co"},
  };
  for (const Case& c : cases) {
    QString shownCurrent;
    OnModal<TTabRenameDlg>([&](TTabRenameDlg* d) {
      shownCurrent = d->edtNewName->text();
      d->edtNewName->setText(c.Typed);
      (c.Ok ? d->OKBtn : d->CancelBtn)->click();
    });
    const QString before = tabs_->tabText(0);
    pager->RenameTab(0);
    EXPECT_EQ(shownCurrent, before);
    EXPECT_EQ(tabs_->tabText(0), c.Expected) << c.Typed.toStdString();
  }
}

TEST_F(FormManager, ATabWhoseWorkRunsRefusesToCloseFromItsCloseButton) {
  TBusyPage* page = Add("running");
  page->Busy = true;
  // Emitted as the close button would; the busy page ignores its closeEvent, so the page count
  // stays 1 until Busy is cleared.
  emit tabs_->tabCloseRequested(0);
  EXPECT_EQ(manager_->GetPageCount(), 1);
  page->Busy = false;
  emit tabs_->tabCloseRequested(0);
  EXPECT_EQ(manager_->GetPageCount(), 0);
}

TEST_F(FormManager, AWindowThatCannotBeMadeShowsTheErrorBoxAndGivesNothing) {
  TScriptedPrompter prompter;
  // The queued Ok answers the error box without blocking the test.
  prompter.Answers = {TPromptButton::Ok};
  TPrompterScope scope(prompter);
  // The factory throws: AddForm catches it, returns nullptr, shows exactly one "System Error"
  // prompt with the exception text, and adds no tab.
  QWidget* w = manager_->Pager()->AddForm(
      [](QWidget*) -> QWidget* { throw std::runtime_error("no memory for the grid"); }, "Broken");
  EXPECT_EQ(w, nullptr);
  ASSERT_EQ(prompter.Asked.size(), 1u);
  EXPECT_EQ(prompter.Asked[0].Caption, "System Error");
  EXPECT_EQ(prompter.Asked[0].Kind, TPromptKind::Error);
  EXPECT_EQ(prompter.Asked[0].Text, "Form create error: no memory for the grid");
  EXPECT_EQ(manager_->GetPageCount(), 0);
}

} // namespace
