// The Open Folder page driven through its widgets: Preview counts the files of the folder (with
// sub-folders when asked), Next refuses what cannot run with the page's own messages, and what
// passes reaches the session: the set's items, the first file for the next page, the file-name
// column.
#include "core/Prompter.h"
#include "session/ConvertTypeOptions.h"
#include "tests/ui/PageTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/FileNameEdit.h"
#include "ui/OpenFolderDlg.h"
#include "ui/WizardPageFactory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> Filters = {"*.xls", "*.xlsx", "*.xlsb", "*.xlsm", "*.*"};

class OpenFolderPage : public ui_test::WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    Data = (root_ / "data").string();
    Done = (root_ / "done").string();
    fs::create_directories(root_ / "data" / "sub");
    fs::create_directories(Done);
    const std::string samples = std::string(TABULON_TEST_DATA_DIR) + "/../../samples/monthly/";
    fs::copy_file(samples + "2026-01.xlsx", Data + "/2026-01.xlsx");
    fs::copy_file(samples + "2026-03.xls", Data + "/2026-03.xls");
    fs::copy_file(samples + "2026-01.xlsx", Data + "/sub/2026-04.xlsx");
    std::ofstream(Data + "/notes.txt") << "not a workbook";
    Session = Family.NewSession("ExcelSetToTable");
    Page = std::make_unique<TOpenFolderDlg>(Filters);
    Page->Session = Session.get();
    Page->OnNext = [this](TWizardDlg*) { ++Nexts; };
  }
  void TearDown() override {
    Page.reset();
    Session.reset();
    WindowTest::TearDown();
  }
  TFolderChoiceOptions& Choice() {
    return dynamic_cast<TFolderChoiceOptions&>(
        *dynamic_cast<TNItemSourceSetOptions&>(*Session->SourceSetOptions).ChoiceOptions);
  }
  TExcelSourceOptions& Source() {
    return dynamic_cast<TExcelSourceOptions&>(*Session->SourceSetOptions->SourceOptions);
  }
  void Type(TFileNameEdit* box, const std::string& text) { box->Edit->setText(QString::fromStdString(text)); }
  void ChooseFilter(const QString& filter) { Page->cbbFilter->setCurrentText(filter); }

  ui_test::TFamilySide Family;
  std::unique_ptr<TConvertSession> Session;
  std::unique_ptr<TOpenFolderDlg> Page;
  std::string Data, Done;
  int Nexts = 0;
};

TEST_F(OpenFolderPage, PreviewAndNextFillTheSet) {
  TScriptedPrompter prompter;
  TPrompterScope scope(prompter);
  Page->Enter(TPageEntry::For(*Session));
  Page->show();
  EXPECT_EQ(Page->cbbFilter->currentText(), "*.xls");
  EXPECT_EQ(Page->lblFileCount->text(), "Files:");
  EXPECT_FALSE(Page->chkWithoutExt->isEnabled());
  EXPECT_FALSE(Page->edtMoveToFolder->isEnabled());
  EXPECT_TRUE(Page->btnBack->isHidden());

  Type(Page->edtDataFolder, Data);
  ChooseFilter("*.xlsx");
  Page->btnPreview->click();
  EXPECT_EQ(Page->lblFileCount->text(), "Files : 1");
  EXPECT_EQ(Page->lblFirstFile->text().toStdString(), "First File : " + Data + "/2026-01.xlsx");
  Page->chkRecursive->click();
  Page->btnPreview->click();
  EXPECT_EQ(Page->lblFileCount->text(), "Files : 2");

  Page->chkFileNameAsColumn->click();
  EXPECT_TRUE(Page->chkWithoutExt->isEnabled());
  Page->chkMoveFiles->click();
  EXPECT_TRUE(Page->edtMoveToFolder->isEnabled());
  Type(Page->edtMoveToFolder, Done);
  Page->btnNext->click();
  EXPECT_TRUE(prompter.Asked.empty()) << prompter.Asked.front().Text;
  ASSERT_EQ(Nexts, 1);

  EXPECT_EQ(Choice().DataFolder, Data);
  EXPECT_EQ(Choice().Filter, "*.xlsx");
  EXPECT_TRUE(Choice().Recursive);
  EXPECT_TRUE(Choice().MoveFiles);
  EXPECT_EQ(Choice().MoveToFolder, Done);
  EXPECT_EQ(Choice().GetItemList(), (std::vector<std::string>{"2026-01.xlsx", "sub/2026-04.xlsx"}));
  EXPECT_EQ(Source().SourceFile, Data + "/2026-01.xlsx");
  EXPECT_TRUE(Source().FileNameAsColumn);
}

// The page the program makes: its first (default) filter takes every kind of workbook the
// readers know, and the count and the first file follow the folder, the filter and the
// recursion as they change, without Preview and without a message.
TEST_F(OpenFolderPage, TheProgramsPageCountsEveryWorkbookKindAsTheBoxesChange) {
  TScriptedPrompter prompter;
  TPrompterScope scope(prompter);
  const TWizardPageMakers saved = WizardPageMakers();
  RegisterWizardPages();
  auto options = TConvertTypeOptions::CreateFromConvertType("ExcelSetToTable");
  std::unique_ptr<TOpenFolderDlg> page(
      dynamic_cast<TOpenFolderDlg*>(TWizardPageFactory::NewSourceSetDlg(*options)));
  WizardPageMakers() = saved;
  ASSERT_TRUE(page);
  page->Session = Session.get();
  page->Enter(TPageEntry::For(*Session));
  page->show();
  std::ofstream(Data + "/book.ods") << "x";
  std::ofstream(Data + "/table.csv") << "a;b";
  std::ofstream(Data + "/photo.png") << "x";
  const QString all = page->cbbFilter->currentText();
  for (const char* mask : {"*.xls", "*.xlsx", "*.xlsm", "*.ods", "*.csv", "*.xml", "*.html"})
    EXPECT_TRUE(all.split(';').contains(mask)) << all.toStdString() << " lacks " << mask;
  // Only the kinds a user knows: the wiki-table readers' internal names are no file's.
  EXPECT_EQ(all.indexOf("wikitable"), -1) << all.toStdString();
  for (int i = 0; i < page->cbbFilter->count(); ++i)
    EXPECT_EQ(page->cbbFilter->itemText(i).indexOf('_'), -1) << page->cbbFilter->itemText(i).toStdString();
  const auto count = [&] { return page->lblFileCount->text().toStdString(); };
  struct Step {
    std::function<void()> Change;
    std::string Count; // shown once the change has been counted
  };
  const std::vector<Step> steps = {
      // 2026-01.xlsx, 2026-03.xls, book.ods, notes.txt, table.csv; not photo.png.
      {[&] { Type(page->edtDataFolder, Data); }, "Files : 5"},
      {[&] { page->chkRecursive->click(); }, "Files : 6"},
      {[&] { page->cbbFilter->setCurrentText("*.xlsx"); }, "Files : 2"},
      {[&] { Type(page->edtDataFolder, Data + "/sub"); }, "Files : 1"},
  };
  for (const Step& s : steps) {
    s.Change();
    EXPECT_TRUE(ui_test::WaitFor([&] { return count() == s.Count; }, 5000)) << count() << " for " << s.Count;
  }
  EXPECT_TRUE(prompter.Asked.empty());
}

TEST_F(OpenFolderPage, PreviewOfAnEmptyChoiceSaysSo) {
  TScriptedPrompter prompter;
  prompter.Answers = {TPromptButton::Ok};
  TPrompterScope scope(prompter);
  Page->Enter(TPageEntry::For(*Session));
  Type(Page->edtDataFolder, Data);
  ChooseFilter("*.csv");
  Page->btnPreview->click();
  ASSERT_EQ(prompter.Asked.size(), 1u);
  EXPECT_EQ(prompter.Asked[0].Text, "No *.csv file in this folder.");
  EXPECT_EQ(Page->lblFileCount->text(), "Files : 0");
}

TEST_F(OpenFolderPage, NextRefusesWhatCannotRun) {
  struct TCase {
    std::string Folder, Filter;
    bool Move;
    std::string MoveTo, Message;
  } cases[] = {
      {"", "*.*", false, "", "Please select data folder."},
      {Data, "*.*", true, "", "Please select Move To Folder."},
      {Data, "*.*", true, Data + "/nowhere", "The Move To Folder \"" + Data + "/nowhere\" not exists."},
      {Data, "*.*", true, Data, "The Move To Folder can not same to Data Folder."},
      {Data, "*.*", true, Data + "/", "The Move To Folder can not same to Data Folder."},
      {Data, "*.csv", false, "", "No *.csv files in " + Data},
      {Data + "/missing", "*.*", false, "", "No *.* files in " + Data + "/missing"},
  };
  Page->Enter(TPageEntry::For(*Session));
  Page->show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    TScriptedPrompter prompter;
    prompter.Answers = {TPromptButton::Ok};
    TPrompterScope scope(prompter);
    Type(Page->edtDataFolder, c.Folder);
    ChooseFilter(QString::fromStdString(c.Filter));
    Page->chkMoveFiles->setChecked(c.Move);
    Type(Page->edtMoveToFolder, c.MoveTo);
    Page->btnNext->click();
    ASSERT_EQ(prompter.Asked.size(), 1u);
    EXPECT_EQ(prompter.Asked[0].Text, c.Message);
    EXPECT_EQ(Nexts, 0);
  }
}

TEST_F(OpenFolderPage, ASavedSessionShowsItsValues) {
  const std::string file = (root_ / "saved.xln").string();
  std::ofstream(file)
      << "[Load]\nConvertType=ExcelSetToTable\nSourceType=ExcelSet\nDestType=Table\nDataFolder=" << Data
      << "\nRecursive=1\nExt=xls\nMoveFiles=1\nMoveToFolder=" << Done
      << "\nFileNameAsColumn=1\nSheet=Sales\nHeader=1\n";
  Session->LoadFromFile(file);
  Page->Enter(TPageEntry::For(*Session, false, true));
  EXPECT_EQ(Page->edtDataFolder->FileName(), Data);
  EXPECT_EQ(Page->cbbFilter->currentText(), "*.xls");
  EXPECT_TRUE(Page->chkRecursive->isChecked());
  EXPECT_TRUE(Page->chkFileNameAsColumn->isChecked());
  EXPECT_FALSE(Page->chkWithoutExt->isChecked()) << "not kept in the session file";
  EXPECT_TRUE(Page->chkWithoutExt->isEnabled());
  EXPECT_TRUE(Page->chkMoveFiles->isChecked());
  EXPECT_EQ(Page->edtMoveToFolder->FileName(), Done);
  EXPECT_EQ(Page->lblFileCount->text(), "Files : 1");
}

// The wizard hands the page the session's options it edits; the page neither shows nor fills
// another session than its entry's.
TEST_F(OpenFolderPage, ThePageShowsAndFillsTheSessionOfItsEntry) {
  const std::string file = (root_ / "saved.xln").string();
  std::ofstream(file)
      << "[Load]\nConvertType=ExcelSetToTable\nSourceType=ExcelSet\nDestType=Table\nDataFolder=" << Data
      << "\nRecursive=1\nExt=xls\nSheet=Sales\nHeader=1\n";
  auto handed = Family.NewSession("ExcelSetToTable");
  handed->LoadFromFile(file);
  TScriptedPrompter prompter;
  TPrompterScope scope(prompter);
  Page->Enter(TPageEntry::For(*handed, false, true));
  EXPECT_EQ(Page->edtDataFolder->FileName(), Data);
  EXPECT_TRUE(Page->chkRecursive->isChecked());
  EXPECT_EQ(Page->lblFileCount->text(), "Files : 1");
  ChooseFilter("*.xlsx");
  Page->btnNext->click();
  EXPECT_TRUE(prompter.Asked.empty()) << prompter.Asked.front().Text;
  ASSERT_EQ(Nexts, 1);
  auto& choice = dynamic_cast<TFolderChoiceOptions&>(
      *dynamic_cast<TNItemSourceSetOptions&>(*handed->SourceSetOptions).ChoiceOptions);
  EXPECT_EQ(choice.GetItemList(), (std::vector<std::string>{"2026-01.xlsx", "sub/2026-04.xlsx"}));
  EXPECT_EQ(dynamic_cast<TExcelSourceOptions&>(*handed->SourceSetOptions->SourceOptions).SourceFile,
            Data + "/2026-01.xlsx");
  EXPECT_EQ(Choice().DataFolder, "") << "the fixture's own session is left alone";
}

} // namespace
