// The wizards whose source is not one local workbook, against the test MariaDB, driven through
// their pages as a user does: every workbook of a folder into one table (compared with the
// command-line run of the sample folder session), and a workbook downloaded from a server on
// 127.0.0.1 into a table.
#include "core/AppSettings.h"
#include "core/ExceptionStat.h"
#include "platform/rtl/FileUtils.h"
#include "session/ConvertSession.h"
#include "tests/platform/http/LoopbackServer.h"
#include "tests/ui/PageTestSupport.h"
#include "tests/ui/WizardSupport.h"
#include "ui/FieldsMapper.h"
#include "ui/FileNameEdit.h"
#include "ui/OpenExcelDlg.h"
#include "ui/OpenFolderDlg.h"
#include "ui/OpenUrlDlg.h"
#include "ui/OutputAllDlg.h"
#include "ui/SetTableDlg.h"
#include "ui/SummaryDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using ui_test::WaitFor;

std::string Samples() {
  return fs::weakly_canonical(std::string(TABULON_TEST_DATA_DIR) + "/../../samples").string();
}

std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FolderAndUrlWizard : public ui_test::WizardDbTest {
protected:
  // A click on a check box's own square.
  static void Tick(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  }
  // The table of the sample folder session under another name.
  void CreateMonthly(const std::string& table) {
    std::string sql = platform::rtl::ReadFileText(Samples() + "/monthly_sales.sql");
    for (size_t at = 0; (at = sql.find("monthly_sales", at)) != std::string::npos; at += table.size())
      sql.replace(at, 13, table);
    const std::string file = (root_ / (table + ".sql")).string();
    std::ofstream(file) << sql;
    ASSERT_EQ(ClientScript(file), 0);
  }
  int RunCommandLine(const std::string& session, const std::string& log) {
    return WizardDbTest::RunCommandLine(session, log, (root_ / "cli").string());
  }
  std::string MonthlyRows(const std::string& table) {
    return ClientRows("select Region, Product, SaleDate, Units, Amount, SourceFile from `" + table +
                      "` order by SourceFile, SaleDate, Region, Product");
  }
  void StartWizardOf(const std::string& convertType, const std::string& storeType) {
    auto options = TConvertTypeOptions::CreateFromConvertType(convertType);
    options->SourceStoreType = storeType;
    Wizard = TConvertWizardFactory::NewWizard(std::move(options));
    Wizard->Start();
  }
  // From the summary page to the end of the run ("Start Converting?" answered OK).
  template <class TRunPage> TRunPage* RunFrom(TWizardDlg* summary) {
    Prompter.Answers.push_back(TPromptButton::Ok);
    QTest::mouseClick(summary->btnNext, Qt::LeftButton);
    auto* run = dynamic_cast<TRunPage*>(VisiblePage());
    EXPECT_NE(run, nullptr);
    if (run) {
      EXPECT_TRUE(WaitFor([&] { return Prompter.Answers.empty() && !run->Running; }, 60000));
    }
    return run;
  }
};

TEST_F(FolderAndUrlWizard, AFolderGoesIntoOneTableAsTheCommandLineSessionPutsIt) {
  NEED_MYSQL_UI();
  // What the command line makes of the sample folder session.
  CreateMonthly("monthly_cli");
  std::string session = platform::rtl::ReadFileText(Samples() + "/monthly.xln.in");
  session.replace(session.find("@SAMPLES@"), 9, Samples());
  session.replace(session.find("DestTable=monthly_sales"), 23, "DestTable=monthly_cli");
  const std::string cliSession = (root_ / "monthly.xln").string();
  std::ofstream(cliSession) << session;
  ASSERT_EQ(RunCommandLine(cliSession, (root_ / "monthly-cli.log").string()), 0)
      << platform::rtl::ReadFileText((root_ / "monthly-cli.log").string());
  const std::string expected = MonthlyRows("monthly_cli");
  ASSERT_GT(std::count(expected.begin(), expected.end(), '\n'), 3) << expected;

  // The wizard over a copy of the folder: its files are moved away after the run.
  CreateMonthly("monthly_wiz");
  const fs::path data = root_ / "monthly", done = root_ / "done";
  fs::create_directories(data);
  fs::create_directories(done);
  for (const auto& e : fs::directory_iterator(Samples() + "/monthly"))
    fs::copy_file(e.path(), data / e.path().filename());
  StartWizardOf("ExcelSetToTable", "");
  ASSERT_EQ(Wizard->Pages.size(), 5u);
  auto* folder = Page<TOpenFolderDlg>(0);
  ASSERT_EQ(VisiblePage(), folder);
  EXPECT_EQ(folder->windowTitle(), "Open Source Set");
  folder->edtDataFolder->Edit->setText(QString::fromStdString(data.string()));
  Choose(folder->cbbFilter, "*.*");
  QTest::mouseClick(folder->btnPreview, Qt::LeftButton);
  EXPECT_EQ(folder->lblFileCount->text(), "Files : 3");
  Tick(folder->chkFileNameAsColumn);
  Tick(folder->chkMoveFiles);
  folder->edtMoveToFolder->Edit->setText(QString::fromStdString(done.string()));
  QTest::mouseClick(folder->btnNext, Qt::LeftButton);
  EXPECT_EQ(Prompter.Messages, std::vector<std::string>{});

  // "Config Source" shows the set's first file and cannot change it; the sheet applies to all.
  auto* config = Page<TOpenExcelDlg>(1);
  ASSERT_EQ(VisiblePage(), config);
  EXPECT_EQ(config->windowTitle(), "Config Source");
  EXPECT_EQ(config->edtDataFile->FileName(), (data / "2026-01.xlsx").string());
  EXPECT_TRUE(config->edtDataFile->Edit->isReadOnly());
  EXPECT_FALSE(config->edtDataFile->Button->isEnabled());
  EXPECT_EQ(config->lblFile->text(), "Source file") << "the folder's file may be any kind";
  QWidget* first = config->focusWidget();
  EXPECT_TRUE(first == config->cbbSheet || config->cbbSheet->isAncestorOf(first))
      << "what is chosen here first";
  Choose(config->cbbSheet, "Sales");
  EXPECT_TRUE(config->chkHeader->isChecked());
  QTest::mouseClick(config->btnNext, Qt::LeftButton);

  auto* target = Page<TSetTableDlg>(2);
  ASSERT_EQ(VisiblePage(), target);
  Choose(target->cbbDestTable, "monthly_wiz");
  EXPECT_EQ(target->cbbLoadType->currentText(), "Append");
  ASSERT_EQ(target->grdFieldMap->rowCount(), 6);
  // The file name goes into the table's column for it.
  EXPECT_EQ(target->grdFieldMap->Cell(5, TSetTableDlg::colSource), "FileName");
  ui_test::Pick(*target->grdFieldMap, 5, TSetTableDlg::colField, "SourceFile");
  target->grdFieldMap->item(5, TSetTableDlg::colInclude)->setCheckState(Qt::Checked);
  QTest::mouseClick(target->btnNext, Qt::LeftButton);

  auto* summary = Page<TPreviewSummaryDlg>(3);
  ASSERT_EQ(VisiblePage(), summary);
  auto* run = RunFrom<TOutputAllDlg>(summary);
  ASSERT_NE(run, nullptr);
  const std::string memo = run->memOutput->toPlainText().toStdString();
  EXPECT_EQ(MonthlyRows("monthly_wiz"), expected) << memo;
  // Both progress lines end full.
  EXPECT_EQ(run->pbConvert->value(), run->pbConvert->maximum());
  EXPECT_EQ(run->lblPercent->text(), "100 %");
  EXPECT_GT(run->pbBatch->maximum(), 0);
  EXPECT_EQ(run->pbBatch->value(), run->pbBatch->maximum());
  EXPECT_EQ(run->lblBatchPercent->text(), "100 %");
  EXPECT_TRUE(FilesIn(data).empty()) << memo;
  EXPECT_EQ(FilesIn(done), (std::vector<std::string>{"2026-01.xlsx", "2026-02.ods", "2026-03.xls"}));

  const std::string saved = (root_ / "saved.xln").string();
  Prompter.Paths.push_back({true, saved});
  QTest::mouseClick(run->btnSaveConfig, Qt::LeftButton);
  ASSERT_TRUE(platform::rtl::FileExists(saved));
  // The saved session no longer loads as it was (its files have moved away): Close offers to
  // save it again.
  Prompter.Answers.push_back(TPromptButton::No);
  QTest::mouseClick(run->btnClose, Qt::LeftButton);
  EXPECT_TRUE(Wizard->Finished());
  Wizard.reset();

  // The saved session runs from the command line to the same table.
  for (const auto& name : FilesIn(done))
    fs::rename(done / name, data / name);
  Exec("delete from monthly_wiz");
  const std::string log = (root_ / "saved.log").string();
  EXPECT_EQ(RunCommandLine(saved, log), 0) << platform::rtl::ReadFileText(log);
  EXPECT_EQ(MonthlyRows("monthly_wiz"), expected);
  EXPECT_TRUE(FilesIn(data).empty());
}

// A folder whose first file cannot be read (random bytes under an .xlsx name): the wizard takes
// the sheets from the first file that can be read, says which file it could not read and why,
// and the run counts that one as failed and imports the others, as the command line does with
// the same folder.
TEST_F(FolderAndUrlWizard, AFolderWhoseFirstFileCannotBeReadImportsTheOthers) {
  NEED_MYSQL_UI();
  const fs::path data = root_ / "monthly";
  fs::create_directories(data);
  for (const auto& e : fs::directory_iterator(Samples() + "/monthly"))
    fs::copy_file(e.path(), data / e.path().filename());
  // Listed first; bytes that no reader takes for a workbook.
  const fs::path corrupt = data / "2026-00.xlsx";
  {
    std::ofstream out(corrupt, std::ios::binary);
    std::mt19937 random(69);
    for (int i = 0; i < 4096; ++i)
      out.put(static_cast<char>(random() % 256));
  }
  // What the command line makes of the folder.
  CreateMonthly("monthly_cli");
  std::string session = platform::rtl::ReadFileText(Samples() + "/monthly.xln.in");
  session.replace(session.find("@SAMPLES@/monthly"), 17, data.string());
  session.replace(session.find("DestTable=monthly_sales"), 23, "DestTable=monthly_cli");
  const std::string cliSession = (root_ / "monthly.xln").string();
  std::ofstream(cliSession) << session;
  const std::string cliLog = (root_ / "monthly-cli.log").string();
  ASSERT_EQ(WEXITSTATUS(RunCommandLine(cliSession, cliLog)), 1) << platform::rtl::ReadFileText(cliLog);
  const std::string expected = MonthlyRows("monthly_cli");
  ASSERT_EQ(ClientRows("select count(distinct SourceFile) from monthly_cli"), "3\n") << expected;

  CreateMonthly("monthly_wiz");
  StartWizardOf("ExcelSetToTable", "");
  auto* folder = Page<TOpenFolderDlg>(0);
  folder->edtDataFolder->Edit->setText(QString::fromStdString(data.string()));
  Choose(folder->cbbFilter, "*.*");
  Tick(folder->chkFileNameAsColumn);
  QTest::mouseClick(folder->btnNext, Qt::LeftButton);
  // The file that cannot be read is named, with why.
  ASSERT_EQ(Prompter.Messages.size(), 1u) << ::testing::PrintToString(Prompter.Messages);
  EXPECT_NE(Prompter.Messages[0].find(corrupt.string()), std::string::npos) << Prompter.Messages[0];
  EXPECT_NE(Prompter.Messages[0].find("zip"), std::string::npos) << Prompter.Messages[0];

  // "Config Source" shows the first file that can be read, with its sheets.
  auto* config = Page<TOpenExcelDlg>(1);
  ASSERT_EQ(VisiblePage(), config);
  EXPECT_EQ(config->edtDataFile->FileName(), (data / "2026-01.xlsx").string());
  Choose(config->cbbSheet, "Sales");
  QTest::mouseClick(config->btnNext, Qt::LeftButton);
  EXPECT_EQ(Prompter.Messages.size(), 1u) << ::testing::PrintToString(Prompter.Messages);

  auto* target = Page<TSetTableDlg>(2);
  ASSERT_EQ(VisiblePage(), target);
  Choose(target->cbbDestTable, "monthly_wiz");
  ASSERT_EQ(target->grdFieldMap->rowCount(), 6);
  ui_test::Pick(*target->grdFieldMap, 5, TSetTableDlg::colField, "SourceFile");
  target->grdFieldMap->item(5, TSetTableDlg::colInclude)->setCheckState(Qt::Checked);
  QTest::mouseClick(target->btnNext, Qt::LeftButton);

  auto* summary = Page<TPreviewSummaryDlg>(3);
  ASSERT_EQ(VisiblePage(), summary);
  auto* run = RunFrom<TOutputAllDlg>(summary);
  ASSERT_NE(run, nullptr);
  const std::string memo = run->memOutput->toPlainText().toStdString();
  EXPECT_EQ(MonthlyRows("monthly_wiz"), expected) << memo;
  EXPECT_NE(memo.find("Total 4 files"), std::string::npos) << memo;
  EXPECT_NE(memo.find("Failed (partly) 1 files"), std::string::npos) << memo;
  EXPECT_NE(memo.find(corrupt.string()), std::string::npos) << memo;
}

// A folder of CSV files, and a folder of a workbook, an OpenDocument file whose first sheet has
// another name and a CSV file, through the folder wizard as a user goes through it (the default
// filter, the first sheet the Config Source page proposes): every file's rows arrive, no
// exception report opens, and the saved session does the same from the command line.
TEST_F(FolderAndUrlWizard, EveryFileOfAFolderArrivesWhateverItsFirstSheetIsNamed) {
  NEED_MYSQL_UI();
  const std::string data = std::string(TABULON_TEST_DATA_DIR) + "/source/";
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Files; // fixture, name in the folder
    std::string Filter;                                     // empty: the page's default
  } cases[] = {
      {"two CSV files", {{"orders.csv", "a.csv"}, {"orders.csv", "b.csv"}}, ""},
      {"workbook, OpenDocument and CSV",
       {{"book.xlsx", "a.xlsx"}, {"first-sheet-sales.ods", "b.ods"}, {"orders.csv", "c.csv"}},
       "*.*"},
  };
  TReportCatcher catcher; // as the window run sets it up
  const std::vector<std::string>& reports = catcher.Reports;
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string table = "orders_" + std::to_string(++round);
    Exec("create table `" + table +
         "` (`Order ID` INT, Customer VARCHAR(50), `Order Date` DATE, Amount DOUBLE, " +
         "SourceFile VARCHAR(50)) DEFAULT CHARSET=utf8mb4");
    const fs::path folder = root_ / ("folder" + std::to_string(round));
    fs::create_directories(folder);
    std::string expected;
    for (const auto& [fixture, name] : c.Files) {
      fs::copy_file(data + fixture, folder / name);
      for (const char* row : {"1\tAnn\t2021-03-04\t12.5\t",
                              "2\tBob \xC3\x87"
                              "elik\t2021-12-31\t7\t",
                              "3\t\tNULL\t1000\t", "4\tDee\t2020-02-29\t-0.75\t"})
        expected += row + name + "\n";
    }
    const auto rows = [&] {
      return ClientRows("select `Order ID`, Customer, `Order Date`, Amount, SourceFile from `" + table +
                        "` order by SourceFile, `Order ID`");
    };

    StartWizardOf("ExcelSetToTable", "");
    auto* page = Page<TOpenFolderDlg>(0);
    ASSERT_EQ(VisiblePage(), page);
    page->edtDataFolder->Edit->setText(QString::fromStdString(folder.string()));
    if (!c.Filter.empty()) Choose(page->cbbFilter, QString::fromStdString(c.Filter));
    QTest::mouseClick(page->btnPreview, Qt::LeftButton);
    EXPECT_EQ(page->lblFileCount->text(),
              QString::fromStdString("Files : " + std::to_string(c.Files.size())));
    Tick(page->chkFileNameAsColumn);
    QTest::mouseClick(page->btnNext, Qt::LeftButton);
    EXPECT_EQ(Prompter.Messages, std::vector<std::string>{});

    // The page proposes the first file's first sheet; the user takes it.
    auto* config = Page<TOpenExcelDlg>(1);
    ASSERT_EQ(VisiblePage(), config);
    EXPECT_EQ(config->cbbSheet->currentIndex(), 1) << config->cbbSheet->currentText().toStdString();
    if (!config->chkHeader->isChecked()) Tick(config->chkHeader);
    QTest::mouseClick(config->btnNext, Qt::LeftButton);

    auto* target = Page<TSetTableDlg>(2);
    ASSERT_EQ(VisiblePage(), target);
    Choose(target->cbbDestTable, QString::fromStdString(table));
    ASSERT_EQ(target->grdFieldMap->rowCount(), 5);
    EXPECT_EQ(target->grdFieldMap->Cell(4, TSetTableDlg::colSource), "FileName");
    ui_test::Pick(*target->grdFieldMap, 4, TSetTableDlg::colField, "SourceFile");
    target->grdFieldMap->item(4, TSetTableDlg::colInclude)->setCheckState(Qt::Checked);
    QTest::mouseClick(target->btnNext, Qt::LeftButton);

    auto* run = RunFrom<TOutputAllDlg>(Page<TPreviewSummaryDlg>(3));
    ASSERT_NE(run, nullptr);
    const std::string memo = run->memOutput->toPlainText().toStdString();
    EXPECT_EQ(rows(), expected) << memo;
    EXPECT_EQ(memo.find("No Sheet"), std::string::npos) << memo;
    EXPECT_EQ(reports, std::vector<std::string>{}) << memo;

    const std::string saved = (root_ / (table + ".xln")).string();
    Prompter.Paths.push_back({true, saved});
    QTest::mouseClick(run->btnSaveConfig, Qt::LeftButton);
    ASSERT_TRUE(platform::rtl::FileExists(saved));
    EXPECT_NE(platform::rtl::ReadFileText(saved).find("\nSheet=\n"), std::string::npos)
        << platform::rtl::ReadFileText(saved);
    QTest::mouseClick(run->btnClose, Qt::LeftButton);
    EXPECT_TRUE(Wizard->Finished());
    Wizard.reset();

    Exec("delete from `" + table + "`");
    const std::string log = (root_ / (table + ".log")).string();
    EXPECT_EQ(RunCommandLine(saved, log), 0) << platform::rtl::ReadFileText(log);
    EXPECT_EQ(rows(), expected) << platform::rtl::ReadFileText(log);
  }
}

TEST_F(FolderAndUrlWizard, AWorkbookFromAUrlIsDownloadedAndImported) {
  NEED_MYSQL_UI();
  CreateOrders(false);
  const std::string body = platform::rtl::ReadFileText(SamplePath());
  test_http::TLoopbackServer server;
  server.On("/files/orders.xlsx", [&body](const test_http::TRequest& r, test_http::TConnection& c) {
    if (!c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\n\r\n") ||
        r.Method == "HEAD")
      return;
    for (size_t at = 0; at < body.size(); at += 200)
      if (!c.Send(body.substr(at, 200)) || !c.Pause(20)) return;
  });

  StartWizardOf("ExcelToTable", "Url");
  ASSERT_EQ(Wizard->Pages.size(), 5u);
  auto* url = Page<TOpenUrlDlg>(0);
  ASSERT_EQ(VisiblePage(), url);
  EXPECT_EQ(url->windowTitle(), "Open Url");
  EXPECT_FALSE(url->btnBack->isEnabled());
  SetLastSessionFolder(Path(""));
  QTest::keyClicks(url->edtUrl, QString::fromStdString(server.Url("/files/orders.xlsx?token=s3cret")));
  // Beside the user's sessions; the URL's own extension stays.
  const std::string local = Path("orders.xlsx");
  EXPECT_EQ(url->edtSaveToFileName->FileName(), local);
  QString during;
  QTimer::singleShot(300, url, [&] { during = url->lblMessage->text(); });
  QTest::mouseClick(url->btnSaveFile, Qt::LeftButton);
  ASSERT_TRUE(ui_test::WaitFor([&] { return !url->Downloader.IsRunning(); }));
  EXPECT_TRUE(during.contains(QString::fromStdString(" bytes / " + std::to_string(body.size()) + " bytes")))
      << during.toStdString();
  EXPECT_EQ(url->lblMessage->text(), "Download Complete.");
  EXPECT_EQ(platform::rtl::ReadFileText(local), body);
  QTest::mouseClick(url->btnNext, Qt::LeftButton);

  auto* config = Page<TOpenExcelDlg>(1);
  ASSERT_EQ(VisiblePage(), config);
  EXPECT_EQ(config->windowTitle(), "Config Source");
  EXPECT_EQ(config->edtDataFile->FileName(), local);
  EXPECT_TRUE(config->edtDataFile->Edit->isReadOnly());
  EXPECT_EQ(config->cbbSheet->currentText(), "Orders");
  QTest::mouseClick(config->btnNext, Qt::LeftButton);
  auto* target = Page<TSetTableDlg>(2);
  ASSERT_EQ(VisiblePage(), target);
  EXPECT_EQ(target->cbbDestTable->currentText(), "orders");
  QTest::mouseClick(target->btnNext, Qt::LeftButton);
  auto* summary = Page<TPreviewSummaryDlg>(3);
  ASSERT_EQ(VisiblePage(), summary);
  auto* run = RunFrom<TOutputDlg>(summary);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(ClientRows("select * from orders order by OrderId"), ExpectedOrders())
      << run->memOutput->toPlainText().toStdString();
}

} // namespace

namespace {

// Pictures of the pages for tools/screenshots.sh (skipped otherwise): the folder wizard's pages
// with a real folder, the run page after a run, and the Open Url page after a download.
class ScreenshotsSetWizard : public FolderAndUrlWizard {
protected:
  std::string Dir = test_env::Env("TABULON_SCREENSHOT_DIR");
  void Save(QWidget* w, const char* name) {
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QString::fromStdString(Dir + "/" + name + ".png"))) << name;
  }
};

TEST_F(ScreenshotsSetWizard, FolderAndUrlPages) {
  if (Dir.empty()) GTEST_SKIP() << "set TABULON_SCREENSHOT_DIR (tools/screenshots.sh)";
  NEED_MYSQL_UI();
  CreateMonthly("monthly_sales");
  const fs::path data = root_ / "monthly";
  fs::create_directories(data);
  for (const auto& e : fs::directory_iterator(Samples() + "/monthly"))
    fs::copy_file(e.path(), data / e.path().filename());
  StartWizardOf("ExcelSetToTable", "");
  auto* folder = Page<TOpenFolderDlg>(0);
  folder->edtDataFolder->Edit->setText(QString::fromStdString(data.string()));
  Choose(folder->cbbFilter, "*.*");
  QTest::mouseClick(folder->btnPreview, Qt::LeftButton);
  Tick(folder->chkFileNameAsColumn);
  Save(folder, "wizard-open-folder");
  QTest::mouseClick(folder->btnNext, Qt::LeftButton);
  auto* config = Page<TOpenExcelDlg>(1);
  Choose(config->cbbSheet, "Sales");
  Save(config, "wizard-config-source-folder");
  QTest::mouseClick(config->btnNext, Qt::LeftButton);
  auto* target = Page<TSetTableDlg>(2);
  Choose(target->cbbDestTable, "monthly_sales");
  ui_test::Pick(*target->grdFieldMap, 5, TSetTableDlg::colField, "SourceFile");
  target->grdFieldMap->item(5, TSetTableDlg::colInclude)->setCheckState(Qt::Checked);
  QTest::mouseClick(target->btnNext, Qt::LeftButton);
  auto* run = RunFrom<TOutputAllDlg>(Page<TPreviewSummaryDlg>(3));
  ASSERT_NE(run, nullptr);
  Save(run, "wizard-run-all");
  Prompter.Answers.push_back(TPromptButton::No);
  QTest::mouseClick(run->btnClose, Qt::LeftButton);
  Wizard.reset();

  const std::string body = platform::rtl::ReadFileText(SamplePath());
  test_http::TLoopbackServer server;
  server.On("/reports/orders.xlsx", [&body](const test_http::TRequest& r, test_http::TConnection& c) {
    c.Send(test_http::TLoopbackServer::Answer(r, "200 OK", body));
  });
  StartWizardOf("ExcelToTable", "Url");
  auto* url = Page<TOpenUrlDlg>(0);
  QTest::keyClicks(url->edtUrl, QString::fromStdString(server.Url("/reports/orders.xlsx")));
  QTest::mouseClick(url->btnSaveFile, Qt::LeftButton);
  ui_test::WaitFor([&] { return !url->Downloader.IsRunning(); });
  Save(url, "wizard-open-url");
}

} // namespace
