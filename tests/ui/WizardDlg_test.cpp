// A wizard page works on what its entry hands it (the session's options, the target's connection,
// the viewer of what a run wrote), not on the application's current objects: the run pages are
// driven here with those objects unset, as a window the wizard did not make would find them.
#include "database/TableDestDataViewer.h"
#include "session/ConvertTypeOptions.h"
#include "tests/ui/PageTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/OutputAllDlg.h"
#include "ui/OutputDlg.h"
#include "ui/WizardPageFactory.h"

#include <QGroupBox>

namespace {

class RunPageEntry : public ui_test::WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    RegisterWizardPages();
    RegisterTableDestDataViewer();
    Shown.clear();
    TTableDestDataViewer::SetViewers(
        [this](const std::string& file, int lines) { Shown.push_back(file + " " + std::to_string(lines)); },
        [this](const std::string& caption, const std::string&) { Shown.push_back(caption); });
  }
  void TearDown() override {
    TTableDestDataViewer::SetViewers(nullptr, nullptr);
    WindowTest::TearDown();
  }
  ui_test::TFamilySide Family;
  std::vector<std::string> Shown;
};

TEST_F(RunPageEntry, ViewShowsWhatTheRunWroteThroughTheSessionsOwnFamily) {
  auto session = Family.NewSession("ExcelToTable");
  auto& dest = dynamic_cast<TTableDestOptions&>(*session->DestSetOptions->DestOptions);
  const std::string script = (root_ / "orders.sql").string();
  dest.SetSaveTo("SQL File", script, "UTF-8");
  // The window's current family is not the session's.
  CurrentSessionObjectFactory = nullptr;
  TOutputDlg page;
  page.Session = session.get();
  page.Enter(TPageEntry::For(*session));
  // What View does after a run.
  page.btnViewClick();
  EXPECT_EQ(Shown, std::vector<std::string>{script + " 1000"});
}

// The set's progress names its items by the set's source kind, which the page's maker hands it.
TEST_F(RunPageEntry, TheSetsProgressNamesItsItemsByTheSetsKind) {
  struct TCase {
    std::string ConvertType, Title;
  } cases[] = {
      {"ExcelSetToTable", "All files"},
      {"TableSetToTable", "All tables"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ConvertType);
    auto options = TConvertTypeOptions::CreateFromConvertType(c.ConvertType);
    CurrentConvertTypeOptions = nullptr;
    std::unique_ptr<TWizardDlg> page(TWizardPageFactory::NewOutputDlg(*options));
    auto* run = dynamic_cast<TOutputAllDlg*>(page.get());
    ASSERT_NE(run, nullptr);
    auto* group = run->findChild<QGroupBox*>("grpBatch");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title().toStdString(), c.Title);
  }
}

} // namespace
