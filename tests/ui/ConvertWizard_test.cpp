/*
 * Tests the conversion wizard that TConvertWizardFactory builds: which pages each conversion kind
 * gets, how Next, Back and a refused step behave, where pages open and at what size, how closing
 * works, and how the step tree draws and handles clicks. The fixture swaps the global page makers
 * for makers that build TProbePage objects. It records each page in Made and writes the saved
 * makers back in TearDown, so later tests get the real makers again. Pages are told apart by their
 * Kind string. A session object factory is installed as the current one before any wizard is built
 * and is cleared afterwards.
 */
#include "ui/ConvertWizard.h"

#include "core/Prompter.h"
#include "database/TableDestOptions.h"
#include "platform/rtl/Exception.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/RowvaneSessionObjectFactory.h"
#include "source/ExcelSourceOptions.h"
#include "source/FolderChoiceOptions.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/WizardPageFactory.h"
#include "ui/WizardTree.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>

namespace {

using ui_test::WaitFor;

// A page with one edit: InitPage writes how often it ran, SaveToSession may refuse.
class TProbePage : public TWizardDlg {
public:
  // The edit goes into the base dialog's pnlClient through ClientLayout; its text shows whether
  // InitPage ran again.
  explicit TProbePage(std::string kind) : Kind(std::move(kind)) {
    Edit = new QLineEdit(pnlClient);
    ClientLayout->addWidget(Edit);
  }
  std::string Kind;
  QLineEdit* Edit;
  int Inits = 0;
  bool Refuse = false;
  bool FirstPage = false;
  // Inits counts calls, so the text "init N" shows whether entering the page started it afresh;
  // FirstPage copies the entry's flag for the first-page check.
  void InitPage(const TPageEntry& entry) override {
    ++Inits;
    FirstPage = entry.FirstPage;
    Edit->setText(QString("init %1").arg(Inits));
  }
  // Throwing is how a page refuses a step; the tests expect the wizard to stay on that page and
  // pass the message to the prompter.
  void SaveToSession() override {
    if (Refuse) throw Exception("refused by " + Kind);
  }
};

class ConvertWizard : public ui_test::QtTest {
protected:
  void SetUp() override {
    QtTest::SetUp();
    RegisterExcelSourceOptions();
    RegisterFolderChoiceOptions();
    RegisterTableDestOptions();
    Factory = NewSessionObjectFactory<TRowvaneSessionObjectFactory>();
    // This global holds a plain pointer into Factory, so TearDown sets it to null before resetting
    // Factory.
    CurrentSessionObjectFactory = Factory.get();
    // Keeps a copy of all makers before they are replaced, and TearDown assigns the copy back.
    Saved = WizardPageMakers();
    TWizardPageMakers& m = WizardPageMakers();
    // kind points at a string literal, so capturing the pointer by value keeps it valid for as
    // long as the makers live.
    auto probe = [this](const char* kind) {
      return [this, kind]() -> TWizardDlg* {
        auto* p = new TProbePage(kind);
        Made.push_back(p);
        return p;
      };
    };
    m.OpenSourceDlg = probe("source");
    m.SetTargetDlg = probe("target");
    m.PreviewSummaryDlg = probe("summary");
    m.SimpleSummaryDlg = probe("simple summary");
    m.OutputDlg = probe("output");
    // The string argument is ignored; building the page through probe still records it in Made
    // with its own Kind.
    m.OutputAllDlg = [probe](const std::string&) { return probe("output all")(); };
    m.OpenUrlDlg = [this](const std::string&) -> TWizardDlg* {
      auto* p = new TProbePage("url");
      Made.push_back(p);
      return p;
    };
    // Keeps the filters it was given so the shape test can check them after the loop; each later
    // set wizard overwrites them.
    m.SourceSetDlg = [this](const std::vector<std::string>& filters) -> TWizardDlg* {
      Filters = filters;
      auto* p = new TProbePage("folder");
      Made.push_back(p);
      return p;
    };
  }
  void TearDown() override {
    WizardPageMakers() = Saved;
    CurrentSessionObjectFactory = nullptr;
    Factory.reset();
    QtTest::TearDown();
  }
  // SourceStoreType picks how a 1-to-1 wizard opens: with "File" it opens on the source page, with
  // "Url" it opens on a url page followed by "Config Source"; the set case passes "".
  static std::unique_ptr<TConvertTypeOptions> Options(const std::string& type,
                                                      const std::string& store = "") {
    auto o = TConvertTypeOptions::CreateFromConvertType(type);
    o->SourceStoreType = store;
    return o;
  }
  static std::vector<std::string> Kinds(const TConvertWizard& w) {
    std::vector<std::string> kinds;
    // The cast holds only because every maker installed in SetUp builds a TProbePage.
    for (auto& p : w.Pages)
      kinds.push_back(static_cast<TProbePage*>(p.get())->Kind);
    return kinds;
  }
  static TProbePage* Page(const TConvertWizard& w, int i) {
    return static_cast<TProbePage*>(w.Pages[i].get());
  }
  // Returns the one shown page, or nullptr when none is shown; if two are visible, a failure is
  // recorded and the later one is returned.
  static TProbePage* Visible(const TConvertWizard& w) {
    TProbePage* shown = nullptr;
    for (auto& p : w.Pages)
      if (p->isVisible()) {
        EXPECT_EQ(shown, nullptr) << "two pages visible";
        shown = static_cast<TProbePage*>(p.get());
      }
    return shown;
  }
  std::unique_ptr<TRowvaneSessionObjectFactory> Factory;
  TWizardPageMakers Saved;
  std::vector<TProbePage*> Made;
  std::vector<std::string> Filters;
};

TEST_F(ConvertWizard, ShapeOfEachWizardFollowsTheConversionKind) {
  struct Case {
    std::string type, store;
    std::vector<std::string> steps, kinds;
  };
  const std::vector<Case> cases = {
      {"ExcelToTable",
       "File",
       {"Open Source", "Set Target", "Summary", "Convert Data"},
       {"source", "target", "summary", "output"}},
      {"ExcelToTable",
       "Url",
       {"Open Url", "Config Source", "Set Target", "Summary", "Convert Data"},
       {"url", "source", "target", "summary", "output"}},
      {"ExcelSetToTable",
       "",
       {"Open Source Set", "Config Source", "Set Target", "Summary", "Convert Data"},
       {"folder", "source", "target", "summary", "output all"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + c.store);
    auto w = TConvertWizardFactory::NewWizard(Options(c.type, c.store));
    EXPECT_EQ(w->StepNames, c.steps);
    EXPECT_EQ(Kinds(*w), c.kinds);
    EXPECT_EQ(CurrentConvertTypeOptions, w->Session->ConvertTypeOptions);
    // Each page must share the wizard's session and mark its own step in the tree, for example
    // page 2 marks step 2, "Summary".
    for (size_t i = 0; i < w->Pages.size(); ++i) {
      EXPECT_EQ(w->Pages[i]->Session, w->Session.get());
      EXPECT_EQ(w->Pages[i]->WizardTree->ItemIndex(), static_cast<int>(i));
      EXPECT_EQ(w->Pages[i]->windowTitle().toStdString(), c.steps[i]);
    }
    // Only the first page of a 1-to-1 wizard shows a disabled Back; a set wizard's first page has none.
    if (c.type == "ExcelToTable") {
      EXPECT_FALSE(w->Pages[0]->btnBack->isEnabled());
    } else {
      EXPECT_TRUE(w->Pages[0]->btnBack->isHidden());
    }
    EXPECT_TRUE(w->Pages[1]->btnBack->isEnabled());
  }
  // The folder page's filters: every workbook kind together first (the default), each kind
  // alone, every file last.
  ASSERT_GE(Filters.size(), 3u);
  // rfind at position 0 is a prefix test: it gives 0 only when the first filter starts with these
  // three patterns.
  EXPECT_EQ(Filters.front().rfind("*.xls;*.xlsx;*.xlsm;", 0), 0u) << Filters.front();
  for (const char* kind : {"*.ods", "*.csv", "*.html"})
    EXPECT_NE(Filters.front().find(kind), std::string::npos) << kind;
  // Index 1 is the first single-kind filter, right after the combined default.
  EXPECT_EQ(Filters[1], "*.xls");
  EXPECT_EQ(Filters.back(), "*.*");
}

TEST_F(ConvertWizard, UnservedKindsRaiseTheirMessages) {
  // The first call is expected to throw; if it doesn't, the set-to-set call must; reaching FAIL
  // means neither threw. Either message must start with the factory's class name.
  try {
    TConvertWizardFactory::NewWizard(Options("TableToExcel"));
    auto o = Options("ExcelToTable");
    o->SourceType = "ExcelSet";
    o->DestType = "TableSet";
    TConvertWizardFactory::NewWizard(std::move(o));
    FAIL() << "an N-to-N wizard has no target-set page in this program";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("TRowvaneSessionObjectFactory.", 0), 0u) << e.what();
  }
  auto o = Options("ExcelToTable");
  o->SourceType = "Excel";
  o->DestType = "TableSet";
  // A single source with a set target is rejected with the plain "NewWizard Error" text, not a
  // message from the factory.
  o->ConvertType = "ExcelToTableSet";
  try {
    TConvertWizardFactory::NewWizard(std::move(o));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "NewWizard Error");
  }
}

TEST_F(ConvertWizard, BackKeepsThePageNextFillsItAgainAndARefusedStepStays) {
  TScriptedPrompter prompter;
  TPrompterScope scope(prompter);
  // One Ok is scripted for the single prompt the refused step raises, and Asked records that
  // prompt.
  prompter.Answers = {TPromptButton::Ok};
  auto w = TConvertWizardFactory::NewWizard(Options("ExcelToTable", "File"));
  w->Start();
  TProbePage* first = Page(*w, 0);
  TProbePage* second = Page(*w, 1);
  ASSERT_EQ(Visible(*w), first);
  EXPECT_TRUE(first->FirstPage);
  EXPECT_EQ(first->Edit->text(), "init 1");
  QTest::mouseClick(first->btnNext, Qt::LeftButton);
  ASSERT_EQ(Visible(*w), second);
  EXPECT_EQ(second->Edit->text(), "init 1");
  second->Edit->setText("typed by the user");
  QTest::mouseClick(second->btnNext, Qt::LeftButton);
  ASSERT_EQ(Visible(*w), Page(*w, 2));
  // Back shows the earlier page again without calling InitPage, so the typed text survives and
  // ReturnedTo reports true.
  QTest::mouseClick(Page(*w, 2)->btnBack, Qt::LeftButton);
  ASSERT_EQ(Visible(*w), second);
  EXPECT_EQ(second->Edit->text(), "typed by the user");
  EXPECT_TRUE(second->ReturnedTo());
  QTest::mouseClick(second->btnBack, Qt::LeftButton);
  // After going back to the first page, Next enters the second page afresh, so InitPage runs again
  // and resets the text to "init 2".
  QTest::mouseClick(first->btnNext, Qt::LeftButton);
  EXPECT_EQ(second->Edit->text(), "init 2");
  second->Refuse = true;
  QTest::mouseClick(second->btnNext, Qt::LeftButton);
  EXPECT_EQ(Visible(*w), second);
  ASSERT_EQ(prompter.Asked.size(), 1u);
  EXPECT_EQ(prompter.Asked[0].Text, "refused by target");
  // No override cursor is left after the refusal, so any cursor set while saving was restored on
  // the exception path too.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(w->Finished());
}

TEST_F(ConvertWizard, EveryPageOpensCentredOnTheWindowThatStartedItAndKeepsOneSize) {
  QWidget owner;
  owner.setGeometry(60, 50, 700, 520);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  auto w = TConvertWizardFactory::NewWizard(Options("ExcelToTable", "File"));
  w->Owner = &owner;
  // A later page that needs more room than the first: the first takes that size already.
  Page(*w, 2)->setMinimumSize(640, 460);
  w->Start();
  std::vector<QRect> seen;
  // Goes through pages 0, 1 and 2 by Next, then back to page 1 by Back, which gives four
  // rectangles to compare.
  for (int i = 0; i < 3; ++i) {
    TProbePage* page = Visible(*w);
    ASSERT_EQ(page, Page(*w, i));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    seen.push_back(page->geometry());
    if (i < 2) QTest::mouseClick(page->btnNext, Qt::LeftButton);
  }
  QTest::mouseClick(Page(*w, 2)->btnBack, Qt::LeftButton);
  seen.push_back(Visible(*w)->geometry());
  for (const QRect& g : seen) {
    EXPECT_EQ(g.size(), seen.front().size());
    EXPECT_EQ(g.topLeft(), seen.front().topLeft());
  }
  EXPECT_GE(seen.front().width(), 640);
  EXPECT_GE(seen.front().height(), 460);
  // Centred within a few pixels (the frame's margins).
  EXPECT_LE(std::abs(seen.front().center().x() - owner.frameGeometry().center().x()), 8);
  EXPECT_LE(std::abs(seen.front().center().y() - owner.frameGeometry().center().y()), 16);
}

TEST_F(ConvertWizard, CancelOrClosingAnyPageClosesTheWholeWizard) {
  // how 0, 1 and 2 pick Cancel after Next, Cancel after Back, and Escape; each run builds a fresh
  // wizard.
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    auto w = TConvertWizardFactory::NewWizard(Options("ExcelToTable", "File"));
    w->Start();
    QTest::mouseClick(Page(*w, 0)->btnNext, Qt::LeftButton);
    QTest::mouseClick(Page(*w, 1)->btnNext, Qt::LeftButton);
    if (how == 0) {
      // Cancel on a page reached only by Next.
      QTest::mouseClick(Page(*w, 2)->btnCancel, Qt::LeftButton);
    } else if (how == 1) {
      // Cancel on a page that was shown again by Back.
      QTest::mouseClick(Page(*w, 2)->btnBack, Qt::LeftButton);
      QTest::mouseClick(Page(*w, 1)->btnCancel, Qt::LeftButton);
    } else {
      // The close box (Escape acts the same).
      QTest::keyClick(Page(*w, 2), Qt::Key_Escape);
    }
    EXPECT_TRUE(w->Finished());
    EXPECT_EQ(Visible(*w), nullptr);
  }
  // Run returns once the pages are closed.
  auto w = TConvertWizardFactory::NewWizard(Options("ExcelToTable", "File"));
  // A zero-delay single shot fires once Run's event loop is going; closing page 0 must end Run, or
  // the test never returns.
  QTimer::singleShot(0, [&] { Page(*w, 0)->close(); });
  w->Run();
  EXPECT_TRUE(w->Finished());
}

class WizardTree : public ui_test::QtTest {};

TEST_F(WizardTree, DrawsTheStepsAndMovesTheMarkOnlyOnAnotherStep) {
  TWizardTree tree;
  tree.SetItems({"Open Source", "Set Target", "Summary", "Convert Data"});
  tree.resize(160, 300);
  // An index past the last step (4, when steps run 0 to 3) leaves ItemIndex at 0, while -1 is
  // accepted as it stands.
  tree.SetItemIndex(4);
  EXPECT_EQ(tree.ItemIndex(), 0);
  tree.SetItemIndex(-1);
  EXPECT_EQ(tree.ItemIndex(), -1);
  tree.SetItemIndex(0);
  // First and last in the outer column, the others indented; rows BoxHeight + 2 VerticalSpace apart.
  EXPECT_EQ(tree.BoxOrigin(0), QPoint(8, 12));
  EXPECT_EQ(tree.BoxOrigin(1), QPoint(28, 45));
  EXPECT_EQ(tree.BoxOrigin(3), QPoint(8, 111));
  QImage picture = tree.grab().toImage();
  // The trunk of the outer column ends at the top of the last box.
  EXPECT_EQ(picture.pixelColor(16, 100), QColor(Qt::white));
  // (10,14) lies inside box 0 at (8,12), the current step, drawn green; (30,47) lies inside box 1
  // at (28,45), drawn grey.
  EXPECT_EQ(picture.pixelColor(10, 14), QColor(0, 255, 0));
  EXPECT_EQ(picture.pixelColor(30, 47), QColor(128, 128, 128));
  int changing = 0, changed = 0;
  tree.OnChanging = [&](TWizardTree*, int, bool&) { ++changing; };
  tree.OnChange = [&](TWizardTree*) { ++changed; };
  // Clicking the step that is already current fires neither callback.
  QTest::mouseClick(&tree, Qt::LeftButton, {}, QPoint(10, 14));
  EXPECT_EQ(changing + changed, 0);
  QTest::mouseClick(&tree, Qt::LeftButton, {}, QPoint(30, 47));
  EXPECT_EQ(tree.ItemIndex(), 1);
  EXPECT_EQ(changed, 1);
  // Setting allow to false vetoes the move, so clicking box 3 at (10,113) leaves the index at 1.
  tree.OnChanging = [&](TWizardTree*, int, bool& allow) { allow = false; };
  QTest::mouseClick(&tree, Qt::LeftButton, {}, QPoint(10, 113));
  EXPECT_EQ(tree.ItemIndex(), 1);
}

} // namespace
