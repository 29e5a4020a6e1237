// Opening a workbook with small fake readers registered in a fresh registry: which formats are
// tried in which order, what each attempt starts from, and the failure messages.
#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <set>

#include "core/Log.h"
#include "core/Logger.h"
#include "core/MemoryLogAppender.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/SpreadFormatRegistry.h"
#include "spreadsheet/SpreadReader.h"
#include "spreadsheet/SpreadsheetError.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/WorkbookOpen.h"
#include "spreadsheet/Worksheet.h"

namespace {

// What the fakes saw; reset by each test.
struct Observed {
  std::vector<int> Tried;          // format ids in the order their readers read
  std::vector<std::string> Starts; // workbook state when each read started
  std::set<int> Succeed;           // formats whose reader returns normally
  int Created = 0;
  int BadAllocFrom = -1;
};
Observed Seen;

const char OleSig[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

std::string Describe(TsWorkbook& wb) {
  return "sheets=" + std::to_string(wb.GetWorksheetCount()) + " fonts=" + std::to_string(wb.GetFontCount()) +
         " formats=" + std::to_string(wb.GetNumCellFormats()) +
         " numformats=" + std::to_string(wb.GetNumberFormatCount()) +
         " errors=" + std::to_string(wb.ErrorLog.size()) + " reading=" + std::to_string(wb.ReadingFlag) +
         " lock=" + std::to_string(wb.NotificationLock);
}

// Every attempt leaves traces behind before it fails, so that the next one can show that it
// starts from an emptied workbook.
void Attempt(TsBasicWorkbook* book, int id) {
  auto& wb = static_cast<TsWorkbook&>(*book);
  Seen.Tried.push_back(id);
  Seen.Starts.push_back(Describe(wb));
  if (id == Seen.BadAllocFrom) throw std::bad_alloc();
  TsWorksheet* sheet = wb.AddWorksheet("Sheet" + std::to_string(id));
  sheet->WriteNumberAt(0, 0, id);
  wb.AddFont("Fake", 9, 0, 0);
  TsCellFormat f;
  f.FontIndex = 4;
  wb.AddCellFormat(f);
  wb.AddNumberFormat("0.000");
  wb.AddErrorMsg("trace");
  if (!Seen.Succeed.count(id)) throw ESpreadsheetReader("fake " + std::to_string(id) + " cannot read this");
}

bool StartsWith(TStream& s, const std::string& sig) {
  std::string head(sig.size(), '\0');
  s.SetPosition(0);
  bool ok = s.Read(head.data(), static_cast<int64_t>(head.size())) == static_cast<int64_t>(head.size()) &&
            head == sig;
  s.SetPosition(0);
  return ok;
}

bool Holds(TStream& s, const std::string& marker) {
  TMemoryStream m;
  s.SetPosition(0);
  m.CopyFrom(s, s.GetSize());
  s.SetPosition(0);
  return m.Bytes().find(marker) != std::string::npos;
}

// Record and zip formats: their own content checks.
template <int ID> class FakeBinaryReader : public TsCustomSpreadReader {
public:
  explicit FakeBinaryReader(TsBasicWorkbook* wb) : TsCustomSpreadReader(wb) { ++Seen.Created; }
  static bool CheckFileFormat(TStream& s) {
    switch (ID) {
    case sfExcel2:
      return StartsWith(s, std::string("\x09\x00\x04\x00", 4));
    case sfExcel5:
      return StartsWith(s, OleSig) && Holds(s, "Book|");
    case sfExcel8:
      return StartsWith(s, OleSig) && Holds(s, "Workbook|");
    case sfOOXML:
      return StartsWith(s, "PK\x03\x04") && Holds(s, "xl/workbook.xml");
    default:
      if (Holds(s, "explode")) throw ESpreadsheetReader("damaged package");
      return StartsWith(s, "PK\x03\x04") && Holds(s, "mimetypeapplication/vnd.oasis");
    }
  }
  void ReadFromStream(TStream&, const std::string&, TsStreamParams) override { Attempt(FWorkbook, ID); }
};

// Line formats: the base content check and the base path from file to lines.
template <int ID> class FakeTextReader : public TsCustomSpreadReader {
public:
  explicit FakeTextReader(TsBasicWorkbook* wb) : TsCustomSpreadReader(wb) { ++Seen.Created; }
  void ReadFromStrings(const platform::rtl::StringList&, TsStreamParams) override { Attempt(FWorkbook, ID); }
};

const TsSpreadWriterClassInfo Writer{"TFakeWriter"};

TMemoryLogAppender& GlobalLog() {
  static TMemoryLogAppender* appender = [] {
    auto* a = new TMemoryLogAppender; // lives as long as the process's loggers
    TLog::GetGlobalLogger()->AddAppender(a);
    return a;
  }();
  return *appender;
}

class OpenTest : public ::testing::Test {
protected:
  void SetUp() override {
    Seen = Observed();
    SetSpreadFormatRegistry(&Registry);
    RegisterSpreadFormat(sfExcel2, SpreadReaderClass<FakeBinaryReader<0>>("TFakeBIFF2"), &Writer, "Excel 2.1",
                         "BIFF2", {".xls"});
    RegisterSpreadFormat(sfExcel5, SpreadReaderClass<FakeBinaryReader<1>>("TFakeBIFF5"), &Writer, "Excel 5",
                         "BIFF5", {".xls"});
    RegisterSpreadFormat(sfExcel8, SpreadReaderClass<FakeBinaryReader<2>>("TFakeBIFF8"), &Writer,
                         "Excel 97-2003", "BIFF8", {".xls"});
    RegisterSpreadFormat(sfOOXML, SpreadReaderClass<FakeBinaryReader<4>>("TFakeOOXML"), &Writer,
                         "Excel 2007+ XML", "OOXML", {".xlsx", ".xlsm"});
    RegisterSpreadFormat(sfExcelXML, SpreadReaderClass<FakeTextReader<3>>("TFakeExcelXML"), &Writer,
                         "Excel XP/2003 XML", "ExcelXML", {".xml"});
    RegisterSpreadFormat(sfOpenDocument, SpreadReaderClass<FakeBinaryReader<5>>("TFakeODS"), &Writer,
                         "OpenDocument", "ODS", {".ods"});
    RegisterSpreadFormat(sfCSV, SpreadReaderClass<FakeTextReader<6>>("TFakeCSV"), &Writer, "CSV", "CSV",
                         {".csv", ".txt"});
    RegisterSpreadFormat(sfHTML, SpreadReaderClass<FakeTextReader<7>>("TFakeHTML"), &Writer, "HTML", "HTML",
                         {".html", ".htm"});
    RegisterSpreadFormat(sfWikiTable_Pipes, SpreadReaderClass<FakeTextReader<8>>("TFakeWiki"), nullptr,
                         "WikiTable (Pipes)", "WIKITABLE_PIPES", {".wikitable_pipes"});
    RegisterSpreadFormat(sfWikiTable_WikiMedia, nullptr, &Writer, "WikiTable (WikiMedia)",
                         "WIKITABLE_WIKIMEDIA", {".wikitable_wikimedia"});
  }
  void TearDown() override { SetSpreadFormatRegistry(nullptr); }

  std::string File(const std::string& name, const std::string& bytes) {
    std::string path = ::testing::TempDir() + "open_test_" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    Files.push_back(path);
    return path;
  }
  ~OpenTest() override {
    for (const auto& f : Files)
      std::remove(f.c_str());
  }

  TsSpreadFormatRegistry Registry;
  std::vector<std::string> Files;
};

const std::string Text = "a;b\r\n1;2\r\n";
const std::string Junk = std::string("\x01\x02\x00\x00garbage\x00", 12);
const std::string Biff8 = std::string(OleSig) + std::string("\0\0Workbook|", 11);
const std::string Biff5 = std::string(OleSig) + std::string("\0\0Book|", 7);
const std::string Biff58 = std::string(OleSig) + std::string("\0\0Book|Workbook|", 16);
const std::string Xlsx = std::string("PK\x03\x04\0\0xl/workbook.xml", 21);
const std::string Ods = std::string("PK\x03\x04\0\0mimetypeapplication/vnd.oasis", 36);

TEST_F(OpenTest, CandidateOrders) {
  struct Case {
    const char* Name;
    std::string Content;
    std::vector<int> Tried; // when nothing succeeds
    int Claimed = -1;       // the format whose failure is the result; -1: none claimed the file
  } cases[] = {
      // A content check claims the file: only its formats are tried.
      {"a.xlsx", Xlsx, {4}, 4},
      {"a.XLSX", Xlsx, {4}, 4},
      {"a.ods", Ods, {5}, 5},
      {"a.xls", Biff8, {2}, 2},
      {"a.xls", Biff5, {1}, 1},
      {"a.xls", Biff58, {2, 1}, 2}, // BIFF8 first: it keeps the Unicode texts
      // Content that contradicts the extension: the content decides.
      {"b8.xlsx", Biff8, {2}, 2},
      {"x.xls", Xlsx, {4}, 4},
      {"o.csv", Ods, {5}, 5},
      // Text that only the readers of any text accept: the extension claims it.
      {"a.csv", Text, {6}, 6},
      {"a.txt", Text, {6}, 6},
      {"a.htm", Text, {7}, 7},
      {"a.html", Text, {7}, 7},
      {"a.xml", Text, {3}, 3},
      // Neither content nor extension claims the file: the text readers in turn.
      {"noext", Text, {3, 6, 7, 8}},
      {"dir.d/noext", Text, {3, 6, 7, 8}},
      {"t.xls", Text, {3, 6, 7, 8}}, // the extension's formats do not take text
      // Content that no reader accepts: the formats of the extension claim it; without them
      // all formats are tried, and binary content never goes to the readers that take any text.
      {"junk.xls", Junk, {2, 1, 0}, 2},
      {"junk.csv", Junk, {2, 0, 1, 4, 5}},
      {"junk", Junk, {2, 0, 1, 4, 5}},
      {"junk.xlsx", Junk, {4}, 4},
      // A content check that raises counts as a refusal.
      {"boom.ods", std::string("PK\x03\x04explode", 11), {5}, 5},
  };
  for (const auto& c : cases) {
    Seen = Observed();
    std::string name = c.Name;
    for (auto& ch : name)
      if (ch == '/') ch = '_';
    std::string path = File(name, c.Content);
    if (std::string(c.Name).find('/') != std::string::npos) {
      path = ::testing::TempDir() + "dir.d";
      std::string cmd = "mkdir -p '" + path + "'";
      ASSERT_EQ(std::system(cmd.c_str()), 0);
      path += "/noext";
      std::ofstream(path, std::ios::binary) << c.Content;
      Files.push_back(path);
    }
    TsWorkbook wb;
    try {
      wb.ReadFromFile(path);
      ADD_FAILURE() << c.Name << " was read";
    } catch (const ESpreadsheetReader& e) {
      std::string expected = c.Claimed < 0 ? "\"" + path + "\" is not a valid spreadsheet file"
                                           : "fake " + std::to_string(c.Claimed) + " cannot read this";
      EXPECT_EQ(std::string(e.what()), expected) << c.Name;
    }
    EXPECT_EQ(Seen.Tried, c.Tried) << c.Name;
    EXPECT_EQ(wb.FormatID, -1) << c.Name;
  }
  // After the first open the registry lists BIFF8 first, for good.
  EXPECT_EQ(GetSpreadFormats(faAll), (TsSpreadFormatIDArray{2, 0, 1, 4, 3, 5, 6, 7, 8, 9}));
  EXPECT_EQ(GetSpreadFormatsFromFileName(faRead, "x.xls"), (TsSpreadFormatIDArray{2, 0, 1}));
}

TEST_F(OpenTest, EmptyFileIsAnError) {
  for (const char* name : {"empty.csv", "empty.xlsx", "empty"}) {
    Seen = Observed();
    std::string path = File(name, "");
    TsWorkbook wb;
    try {
      wb.ReadFromFile(path);
      ADD_FAILURE() << name << " was read";
    } catch (const ESpreadsheetReader& e) {
      EXPECT_EQ(std::string(e.what()), "\"" + path + "\" is not a valid spreadsheet file: the file is empty");
    }
    EXPECT_TRUE(Seen.Tried.empty()) << name;
    EXPECT_EQ(wb.GetWorksheetCount(), 0) << name;
  }
}

TEST_F(OpenTest, EachAttemptStartsFromAnEmptiedWorkbook) {
  std::string path = File("e.dat", Text);
  Seen.Succeed = {7};
  TsWorkbook wb;
  int opened = 0;
  wb.OnOpenWorkbook = [&](TsWorkbook*) { ++opened; };
  wb.ReadFromFile(path);
  ASSERT_EQ(Seen.Tried, (std::vector<int>{3, 6, 7}));
  // Fonts 0 to 3 are rebuilt, the default format stays, everything else is gone; the attempt
  // reads with the reading flag set and notifications locked.
  const std::string fresh = "sheets=0 fonts=4 formats=1 numformats=0 errors=0 reading=1 lock=1";
  for (const auto& s : Seen.Starts)
    EXPECT_EQ(s, fresh);
  EXPECT_EQ(wb.FormatID, 7);
  EXPECT_EQ(wb.FileName, path);
  EXPECT_EQ(wb.GetWorksheetCount(), 1);
  EXPECT_EQ(wb.GetWorksheetByIndex(0)->Name, "Sheet7");
  EXPECT_EQ(wb.ReadingFlag, 0);
  EXPECT_EQ(wb.NotificationLock, 0);
  EXPECT_EQ(opened, 1);

  // A second open on the same workbook starts from scratch as well.
  Seen = Observed();
  Seen.Succeed = {6};
  wb.ReadFromFile(File("e2.csv", Text));
  EXPECT_EQ(Seen.Starts, (std::vector<std::string>{fresh}));
  EXPECT_EQ(wb.FormatID, 6);
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(wb.GetWorksheetByIndex(0)->Name, "Sheet6");
}

TEST_F(OpenTest, FailureMessages) {
  TsWorkbook wb;
  std::string missing = ::testing::TempDir() + "open_test_missing.xls";
  struct Case {
    std::function<void()> Call;
    std::string Message;
  } cases[] = {
      {[&] { wb.ReadFromFile(missing); }, "File \"" + missing + "\" not found."},
      {[&] { wb.ReadFromFileFormat(missing, 2); }, "File \"" + missing + "\" not found."},
      {[&] { wb.ReadFromFile(::testing::TempDir()); }, "File \"" + ::testing::TempDir() + "\" not found."},
      {[&] { wb.ReadFromFileFormat(File("f.csv", Text), 9); },
       "Tried to read a spreadsheet using an unsupported format"},
      {[&] { wb.ReadFromFileFormat(File("f.csv", Text), 42); },
       "Tried to read a spreadsheet using an unsupported format"},
      {[&] { wb.ReadFromFileFormat(File("f.csv", Text), 6); }, "fake 6 cannot read this"},
  };
  for (const auto& c : cases) {
    try {
      c.Call();
      ADD_FAILURE() << c.Message;
    } catch (const ESpreadsheetReader& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
  }
  EXPECT_EQ(Seen.Tried, std::vector<int>{6});

  // Virtual mode needs the cell sink; a direct read passes the error on, the open swallows it.
  wb.Options = boVirtualMode;
  try {
    wb.ReadFromFileFormat(File("v.csv", Text), 6);
    ADD_FAILURE();
  } catch (const ESpreadsheet& e) {
    EXPECT_STREQ(
        e.what(),
        "[TsWorkbook.PrepareBeforeReading] Event handler \"OnReadCellData\" required for virtual mode.");
  }
  EXPECT_EQ(wb.NotificationLock, 0);
  std::string v = File("v2.csv", Text);
  try {
    wb.ReadFromFile(v);
    ADD_FAILURE();
  } catch (const ESpreadsheet& e) {
    // The extension claims the file for CSV, so the open ends with that attempt's error.
    EXPECT_STREQ(
        e.what(),
        "[TsWorkbook.PrepareBeforeReading] Event handler \"OnReadCellData\" required for virtual mode.");
  }
  EXPECT_EQ(Seen.Tried, std::vector<int>{6});
}

TEST_F(OpenTest, NoCandidateAtAll) {
  TsSpreadFormatRegistry textOnly;
  SetSpreadFormatRegistry(&textOnly);
  RegisterSpreadFormat(sfCSV, SpreadReaderClass<FakeTextReader<6>>("TFakeCSV"), nullptr, "CSV", "CSV",
                       {".csv", ".txt"});
  std::string path = File("nc.csv", Junk);
  TsWorkbook wb;
  try {
    wb.ReadFromFile(path);
    ADD_FAILURE();
  } catch (const ESpreadsheetReader& e) {
    EXPECT_EQ(std::string(e.what()), "Reader not found for file \"" + path + "\"");
  }
  EXPECT_EQ(Seen.Created, 0);
}

TEST_F(OpenTest, SeveralCandidatesWithTheExtension) {
  // Text that the extension claims for B and C, which both list it first: C, then B.
  TsSpreadFormatRegistry own;
  SetSpreadFormatRegistry(&own);
  RegisterSpreadFormat(sfExcelXML, SpreadReaderClass<FakeTextReader<3>>("A"), nullptr, "A", "A", {".a"});
  RegisterSpreadFormat(sfCSV, SpreadReaderClass<FakeTextReader<6>>("B"), nullptr, "B", "B", {".q"});
  RegisterSpreadFormat(sfHTML, SpreadReaderClass<FakeTextReader<7>>("C"), nullptr, "C", "C", {".q", ".a"});
  TsWorkbook wb;
  EXPECT_THROW(wb.ReadFromFile(File("abc.Q", Text)), ESpreadsheetReader);
  EXPECT_EQ(Seen.Tried, (std::vector<int>{7, 6}));
}

TEST_F(OpenTest, StateRestoredAndRejectionsLogged) {
  TsWorkbook wb;
  wb.NotificationLock = 2;
  wb.FormatID = 6;
  GlobalLog().Clear();
  std::string path = File("r.dat", Text);
  EXPECT_THROW(wb.ReadFromFile(path), ESpreadsheetReader);
  EXPECT_EQ(Seen.Starts.front(), "sheets=0 fonts=4 formats=1 numformats=0 errors=0 reading=1 lock=3");
  EXPECT_EQ(wb.ReadingFlag, 0);
  EXPECT_EQ(wb.NotificationLock, 2);
  EXPECT_EQ(wb.FormatID, 6); // a failed open keeps the earlier format
  std::string log = GlobalLog().GetText();
  EXPECT_NE(log.find("Reading \"" + path + "\" as CSV failed: fake 6 cannot read this"), std::string::npos)
      << log;
  EXPECT_NE(log.find("as WikiTable (Pipes) failed: fake 8 cannot read this"), std::string::npos) << log;

  // Running out of memory is not a rejected format: it ends the open at once.
  Seen = Observed();
  Seen.BadAllocFrom = 6;
  EXPECT_THROW(wb.ReadFromFile(path), std::bad_alloc);
  EXPECT_EQ(Seen.Tried, (std::vector<int>{3, 6}));
  EXPECT_EQ(wb.ReadingFlag, 0);
  EXPECT_EQ(wb.NotificationLock, 2);
}

TEST_F(OpenTest, ContentChecks) {
  // The content check on a stream; BIFF8 comes first among the accepted formats.
  TMemoryStream both(Biff58);
  EXPECT_EQ(GetFormatFromFileHeader(&both), (TsSpreadFormatIDArray{2, 1}));
  EXPECT_TRUE(GetFormatFromFileHeader(static_cast<TStream*>(nullptr)).empty());
  EXPECT_EQ(GetFormatFromFileHeader(File("h.bin", Text)), (TsSpreadFormatIDArray{3, 6, 7, 8}));
  EXPECT_THROW(GetFormatFromFileHeader(::testing::TempDir() + "open_test_nothing"), EFOpenError);
  TsWorkbook wb;
  EXPECT_EQ(Seen.Created, 0);
  EXPECT_NE(CreateSpreadReader(&wb, 6), nullptr);
  EXPECT_EQ(Seen.Created, 1);
}

} // namespace
