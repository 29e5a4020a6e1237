/*
 * Tests for the Excel source options. They load session sections that use both old and new keys,
 * derive names and descriptions, and round-trip through save and load. They also cover downloading
 * a URL source through the static Downloader and IsGUIMode hooks, and reading a workbook through
 * the factory-built options. DownloadHook replaces those shared statics for one test, so it must
 * be constructed before any load that could download.
 */
#include "source/ExcelSourceOptions.h"

#include "session/RowvaneSessionObjectFactory.h"
#include "spreadsheet/readers/SpreadFormats.h"
#include "tests/source/TextFileTestSupport.h"

#include <gtest/gtest.h>

using namespace textfile_test;

namespace {
// Ends in a slash so that data file names can be appended directly.
const std::string DataDir = std::string(TABULON_TEST_DATA_DIR) + "/source/";

// Records each download as "Url -> File". When Fail is set it throws that text; otherwise it
// writes "downloaded" into the target file. Its destructor clears both static hooks so that later
// tests start from the defaults.
struct DownloadHook {
  std::vector<std::string> Calls;
  std::string Fail;
  DownloadHook() {
    // The lambda captures this, so the hook object must outlive every load that can download.
    TFileSourceOptions::Downloader = [this](const std::string& Url, const std::string& File) {
      Calls.push_back(Url + " -> " + File);
      if (!Fail.empty()) throw std::runtime_error(Fail);
      Write(File, "downloaded");
    };
  }
  ~DownloadHook() {
    TFileSourceOptions::Downloader = nullptr;
    TFileSourceOptions::IsGUIMode = nullptr;
  }
};
} // namespace

TEST(FileSourceOptions, SessionKeysOlderDataFileAndNames) {
  std::string Dir = NewDir();
  std::string Session = Dir + "s.xlf";
  Write(Session, "[Source]\nDataFile=/in/q1.2021.xlsx\nSheet=''Q1''\nHeader=True\n");
  TExcelSourceOptions O;
  O.EnsureObjects();
  O.LoadFromFile(Session, "Source");
  EXPECT_EQ(O.SourceFile, "/in/q1.2021.xlsx");
  // Only the last extension is dropped: "q1.2021.xlsx" gives "q1.2021".
  EXPECT_EQ(O.ItemName, "q1.2021");
  EXPECT_EQ(O.GetSourceName(), "q1.2021.xlsx");
  EXPECT_EQ(O.Sheet, "'Q1'");
  EXPECT_TRUE(O.Header);
  EXPECT_EQ(O.GetSourceDesc(), "/in/q1.2021.xlsx sheet: 'Q1'");
  // The section is saved under the newer key SourceFile, even though it was loaded from DataFile.
  O.SaveToFile(Session, "Copy");
  std::string Text = Read(Session);
  EXPECT_NE(Text.find("SourceFile=/in/q1.2021.xlsx"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Sheet=''Q1''"), std::string::npos) << Text;
  TExcelSourceOptions Back;
  Back.LoadFromFile(Session, "Copy");
  EXPECT_TRUE(Back.IsEqual(O));
  Back.Sheet = "Other";
  EXPECT_FALSE(Back.IsEqual(O));

  EXPECT_EQ(O.GetSourceProperty("DataFile"), "/in/q1.2021.xlsx");
  // Property names match regardless of case, and a URL, once set, replaces the file and sheet in
  // the description.
  O.SetSourceProperty("URL", "https://example.com/q.xlsx");
  EXPECT_EQ(O.GetSourceProperty("url"), "https://example.com/q.xlsx");
  EXPECT_EQ(O.GetSourceProperty("other"), "");
  EXPECT_EQ(O.GetSourceDesc(), "https://example.com/q.xlsx");
  // A trailing $ is removed from the item name, while "all" leaves the previous item name in
  // place.
  O.SetSheet("Sales$");
  EXPECT_EQ(O.ItemName, "Sales");
  O.SetSheet("all");
  EXPECT_EQ(O.ItemName, "Sales");
}

TEST(FileSourceOptions, UrlSessionsDownloadOnTheCommandLineOrWhenTheCopyIsMissing) {
  DownloadHook Hook;
  std::string Dir = NewDir();
  std::string Session = Dir + "s.xlf";
  std::string Local = Dir + "local.xlsx";
  Write(Session, "[Source]\nSourceFile=" + Local + "\nSourceUrl=https://example.com/a.xlsx\n");
  TExcelSourceOptions O;
  // Local does not exist yet, so the first load in GUI mode has to download it.
  TFileSourceOptions::IsGUIMode = [] { return true; };
  O.LoadFromFile(Session, "Source");
  EXPECT_EQ(Hook.Calls.size(), 1u) << "the wizard fetches a missing copy";
  O.LoadFromFile(Session, "Source");
  EXPECT_EQ(Hook.Calls.size(), 1u) << "and reuses an existing one";
  TFileSourceOptions::IsGUIMode = [] { return false; };
  O.LoadFromFile(Session, "Source");
  ASSERT_EQ(Hook.Calls.size(), 2u) << "the command line always fetches";
  EXPECT_EQ(Hook.Calls[1], "https://example.com/a.xlsx -> " + Local);
  // The hook's error is wrapped with the "Download exception: " prefix.
  Hook.Fail = "HTTP 404";
  try {
    O.LoadFromFile(Session, "Source");
    FAIL();
  } catch (const std::exception& E) {
    EXPECT_EQ(std::string(E.what()), "Download exception: HTTP 404");
  }
  // Without a stand-in the file downloader fetches; a refused connection fails the load.
  TFileSourceOptions::Downloader = nullptr;
  // Port 1 on loopback refuses the connection, so the real downloader fails.
  Write(Session, "[Source]\nSourceFile=" + Local + "\nSourceUrl=http://127.0.0.1:1/a.xlsx\n");
  try {
    O.LoadFromFile(Session, "Source");
    FAIL();
  } catch (const std::exception& E) {
    EXPECT_EQ(std::string(E.what()).rfind("Download exception: ", 0), 0u) << E.what();
  }
  EXPECT_EQ(Read(Local), "downloaded") << "a failed download leaves the file as it was";
}

TEST(ExcelSourceOptions, ReadsTheWorkbookForTheConverter) {
  RegisterAllSpreadFormats();
  // Clears any earlier Excel registration before the real one is installed.
  TRowvaneSessionObjectFactory::RegisterSourceOptions("Excel", nullptr);
  RegisterExcelSourceOptions();
  TRowvaneSessionObjectFactory Factory;
  auto Options = Factory.NewSourceOptions("Excel");
  auto* O = dynamic_cast<TExcelSourceOptions*>(Options.get());
  ASSERT_NE(O, nullptr);
  O->SetSourceFile(DataDir + "book.ods");
  O->SetSheet("orders");
  O->Header = true;
  // AfterLoad reads the header names and the sample rows from the workbook.
  O->AfterLoad();
  EXPECT_EQ(O->ColumnNames, (std::vector<std::string>{"Order ID", "Customer", "Order Date", "Amount"}));
  ASSERT_EQ(O->SampleRows.size(), 4u);
  EXPECT_EQ(O->SampleRows[0], (std::vector<std::string>{"1", "Ann", "2021-03-04", "12.5"}));
  EXPECT_EQ(O->ItemName, "orders"); // the sheet as the options name it
  // The reader reports the sheet's own spelling, "Orders", although "orders" was requested.
  EXPECT_EQ(O->ExcelReader->GetSourceDesc(), "From File: " + DataDir + "book.ods Sheet Orders");

  // Reordered columns come through the column window; the innermost reader is the Excel reader.
  O->SelectedColumns = {"1", "0"};
  O->SelectedColumnNames = {"Customer", "Order ID"};
  TDataReader& R = O->GetDataReader();
  EXPECT_EQ(&GetInnermostReader(R), O->ExcelReader);
  R.Open();
  R.GotoIndex(0);
  R.Next();
  EXPECT_EQ(R.FilteredValue(0), "Ann");
  EXPECT_EQ(R.FilteredValue(1), "1");
  R.Close();

  // Each file of an N-to-N set reads the sheet when it has it, else its first sheet.
  O->SetType = "SetTypeNToN";
  // The N-to-N set type lets a missing sheet fall back to the first sheet, and ItemName follows
  // it.
  O->SetSheet("Missing");
  O->InitDataReader();
  EXPECT_EQ(O->ExcelReader->SheetName, "Orders");
  EXPECT_EQ(O->ItemName, "Orders");

  // A name written in apostrophes (Sheet='Q1' in the file) asks for the sheet of exactly that
  // name, which the reader takes where it exists and else takes the sheet without them; a file
  // with neither reads its first sheet.
  const std::string Dir = NewDir(), Session = Dir + "quoted.xlf", Saved = Dir + "saved.xlf";
  // Each pair is the Sheet value as written and the sheet the reader should open. 'Gone' is
  // absent, so the unquoted Q1 is taken.
  for (const auto& [Written, Wanted] : std::vector<std::pair<std::string, std::string>>{
           {"'Q1'", "'Q1'"}, {"'Solo'", "'Solo'"}, {"'Gone'", "Q1"}}) {
    SCOPED_TRACE(Written);
    Write(Session, "[Load]\nSourceFile=" + DataDir + "sheet-quotes.xlsx\nSheet=" + Written + "\n");
    O->LoadFromFile(Session, "Load");
    EXPECT_EQ(O->SheetAsWritten, Written);
    O->InitDataReader();
    EXPECT_EQ(O->ExcelReader->SheetName, Wanted);
    // SheetAsWritten keeps the apostrophes, so the saved key matches the loaded one.
    O->SaveToFile(Saved, "Load"); // the key goes back as it was written
    EXPECT_NE(Read(Saved).find("\nSheet=" + Written + "\n"), std::string::npos) << Read(Saved);
  }
}
