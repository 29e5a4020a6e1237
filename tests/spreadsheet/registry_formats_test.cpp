/*
 * Tests the spreadsheet format registry through a private registry installed for each test. SetUp
 * registers ten formats with stub reader and writer infos, and each registration must return its
 * kind as its id. The tests then check how format lists are ordered, filtered by access and by
 * file extension, and reordered by priority ids. They also check how ids map to extensions and
 * reader infos, and that a bad registration throws without changing the count.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/SpreadFormatRegistry.h"

namespace {

// Detection callback for the stub reader; it rejects every stream. The tests only compare the
// reader info by address.
bool Never(TStream&) {
  return false;
}
const TsSpreadReaderClassInfo FakeReader{"TFakeReader", Never, nullptr, false};
const TsSpreadWriterClassInfo FakeWriter{"TFakeWriter"};

// A fresh registry holding the formats of a full build, installed for one test.
class RegistryTest : public ::testing::Test {
protected:
  // Old keeps whatever registry was installed before, so TearDown can put it back.
  void SetUp() override {
    Old = SetSpreadFormatRegistry(&Registry);
    struct Row {
      TsSpreadsheetFormat Kind;
      bool Reader;
      const char* Name;
      const char* Tech;
      std::vector<std::string> Ext;
    } rows[] = {{sfExcel2, true, "Excel 2.1", "BIFF2", {".xls"}},
                {sfExcel5, true, "Excel 5", "BIFF5", {".xls"}},
                {sfExcel8, true, "Excel 97-2003", "BIFF8", {".xls"}},
                {sfOOXML, true, "Excel 2007+ XML", "OOXML", {".xlsx", ".xlsm"}},
                {sfExcelXML, true, "Excel XP/2003 XML", "ExcelXML", {".xml"}},
                {sfOpenDocument, true, "OpenDocument", "ODS", {".ods"}},
                {sfCSV, true, "CSV", "CSV", {".csv", ".txt"}},
                {sfHTML, true, "HTML", "HTML", {".html", ".htm"}},
                {sfWikiTable_Pipes, true, "WikiTable (Pipes)", "WIKITABLE_PIPES", {".wikitable_pipes"}},
                {sfWikiTable_WikiMedia,
                 false,
                 "WikiTable (WikiMedia)",
                 "WIKITABLE_WIKIMEDIA",
                 {".wikitable_wikimedia"}}};
    // WikiMedia is registered without a reader and Pipes without a writer. That is why id 9 is
    // missing from read lists and id 8 from write lists.
    for (const auto& r : rows)
      EXPECT_EQ(RegisterSpreadFormat(r.Kind, r.Reader ? &FakeReader : nullptr,
                                     r.Kind == sfWikiTable_Pipes ? nullptr : &FakeWriter, r.Name, r.Tech,
                                     r.Ext),
                r.Kind);
  }
  // Restores the previous registry. If that pointer is this fixture's own Registry, which is about
  // to be destroyed, nullptr is installed instead.
  void TearDown() override { SetSpreadFormatRegistry(Old == &Registry ? nullptr : Old); }

  TsSpreadFormatRegistry Registry;
  TsSpreadFormatRegistry* Old = nullptr;
};

TEST_F(RegistryTest, ListsInRegistrationAndPriorityOrder) {
  // Lists follow registration order, not id order. sfOOXML has id 4 (".xlsm" maps to it below) but
  // was registered before sfExcelXML, id 3.
  EXPECT_EQ(GetSpreadFormats(faAll), (TsSpreadFormatIDArray{0, 1, 2, 4, 3, 5, 6, 7, 8, 9}));
  EXPECT_EQ(GetSpreadFormats(faWrite), (TsSpreadFormatIDArray{0, 1, 2, 4, 3, 5, 6, 7, 9}));
  // Extensions match without regard to case and are taken from the file name after the last slash.
  // A dot in a directory name, as in "dir.v1" or "dir.xls", does not count.
  EXPECT_EQ(GetSpreadFormatsFromFileName(faRead, "dir.v1/Book1.XLS"), (TsSpreadFormatIDArray{0, 1, 2}));
  // A priority id looks first for the duration of the call only.
  EXPECT_EQ(GetSpreadFormatsFromFileName(faRead, "Book1.xls", 2), (TsSpreadFormatIDArray{2, 1, 0}));
  EXPECT_EQ(GetSpreadFormatsFromFileName(faRead, "Book1.xls"), (TsSpreadFormatIDArray{0, 1, 2}));

  // The priority list moves its ids to the front for good.
  EXPECT_EQ(GetSpreadFormats(faRead, {2}), (TsSpreadFormatIDArray{2, 0, 1, 4, 3, 5, 6, 7, 8}));
  EXPECT_EQ(GetSpreadFormatsFromFileName(faRead, "Book1.XLS"), (TsSpreadFormatIDArray{2, 0, 1}));
  // Ids in the priority list go to the front in the given order. The unknown 77 is ignored, and
  // the rest keep their previous order starting 2,0,1.
  EXPECT_EQ(GetSpreadFormats(faAll, {6, 4, 77}), (TsSpreadFormatIDArray{6, 4, 2, 0, 1, 3, 5, 7, 8, 9}));

  // ".txt" is CSV's second extension. A read query skips WikiMedia, which has no reader, but an
  // all-access query finds it.
  EXPECT_EQ(GetSpreadFormatsFromFileName(faRead, "data.txt"), (TsSpreadFormatIDArray{6}));
  EXPECT_EQ(GetSpreadFormatsFromFileName(faRead, "a.XLSM"), (TsSpreadFormatIDArray{4}));
  EXPECT_TRUE(GetSpreadFormatsFromFileName(faRead, "noext").empty());
  EXPECT_TRUE(GetSpreadFormatsFromFileName(faRead, "dir.xls/noext").empty());
  EXPECT_TRUE(GetSpreadFormatsFromFileName(faRead, "x.wikitable_wikimedia").empty());
  EXPECT_EQ(GetSpreadFormatsFromFileName(faAll, "x.wikitable_wikimedia"), (TsSpreadFormatIDArray{9}));
}

TEST_F(RegistryTest, LooksUpExtensionsAndReaders) {
  // The first registered extension is returned: OOXML lists ".xlsx" before ".xlsm". An
  // unregistered id gives an empty string.
  EXPECT_EQ(GetSpreadFormatExt(4), ".xlsx");
  EXPECT_EQ(GetSpreadFormatExt(11), "");
  EXPECT_EQ(GetSpreadReaderClass(9), nullptr);
  EXPECT_EQ(GetSpreadReaderClass(6), &FakeReader);
  // The cache follows the last query, also a failed one.
  EXPECT_NE(Registry.FindFormatData(5), nullptr);
  EXPECT_EQ(Registry.FindFormatData(42), nullptr);
  EXPECT_EQ(Registry.FindFormatData(-1), nullptr);
  // After two failed lookups, id 5 is still found with its right data.
  EXPECT_EQ(Registry.FindFormatData(5)->Name, "OpenDocument");
}

TEST_F(RegistryTest, RegistrationChecks) {
  struct Case {
    TsSpreadsheetFormat Kind;
    std::vector<std::string> Ext;
    const char* Name;
    const char* Tech;
    const char* Message;
  } cases[] = {
      {sfExcel8, {".xls"}, "x", "y", "[RegisterSpreadFormat] Spreadsheet format is already registered."},
      {sfUser, {}, "x", "y", "[RegisterSpreadFormat] File extensions needed for registering a file format."},
      {sfUser, {".u"}, "", "y", "[RegisterSpreadFormat] File format name is not specified."},
      {sfUser, {".u"}, "x", "", "[RegisterSpreadFormat] File format name is not specified."},
  };
  // Each case must throw its exact message and leave the registry at its ten formats. An empty
  // name and an empty tech name give the same message.
  for (const auto& c : cases) {
    try {
      RegisterSpreadFormat(c.Kind, &FakeReader, nullptr, c.Name, c.Tech, c.Ext);
      ADD_FAILURE() << c.Message;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
    EXPECT_EQ(Registry.Count(), 10);
  }
  // User formats get negative ids derived from their list index.
  EXPECT_EQ(RegisterSpreadFormat(sfUser, &FakeReader, nullptr, "U", "U", {".u"}), -21);
  // The second user format is found by its own extension, matched case-insensitively ("a.V").
  EXPECT_EQ(RegisterSpreadFormat(sfUser, &FakeReader, nullptr, "V", "V", {".v"}), -11);
  EXPECT_EQ(GetSpreadFormatsFromFileName(faRead, "a.V"), (TsSpreadFormatIDArray{-11}));
}

} // namespace
