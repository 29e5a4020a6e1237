#include <gtest/gtest.h>

#include "spreadsheet/readers/OOXMLRowScan.h"
#include "tests/support/StoredZip.h"

#include <atomic>
#include <fstream>
#include <string>

namespace {

const char* const Head = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                         R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";

struct TScanCase {
  const char* Name;
  std::string Body; // what follows the root's start tag
  bool InOrder;
  int64_t LastCol, LastRow, LastValueRow;
};

// The look over a part must come to the same answer however the inflater cuts its text: a tag,
// a quoted value, a comment or character data may be split anywhere.
TEST(OOXMLRowScan, SameAnswerWhereverThePartIsCut) {
  const TScanCase Cases[] = {
      {"rows and cells with references",
       R"(<dimension ref="A1:C3"/><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1"><v>2</v></c></row>)"
       R"(<row r="3"><c r="B3"><v>1</v></c><c r="D3" s="1"/></row></sheetData></worksheet>)",
       true, 2, 2, 2},
      {"rows and cells without references",
       R"(<sheetData><row><c><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c></row></sheetData></worksheet>)",
       true, 1, 1, 1},
      {"a last row of formatting only",
       R"(<sheetData><row r="1"><c r="B1"><v>1</v></c></row><row r="2"><c r="A2" s="3"/></row></sheetData></worksheet>)",
       true, 1, 1, 0},
      {"prefixed names",
       R"(<x:sheetData><x:row r="2"><x:c r="E2"><x:v>1</x:v></x:c></x:row></x:sheetData></worksheet>)", true,
       4, 1, 1},
      {"quotes, marks and tags inside values, comments and character data",
       R"(<sheetData><!-- <row r="9"> "it's" > --><row r="1" x:note='a > "b"'>)"
       R"(<c r="A1" t="inlineStr"><is><t><![CDATA[<row r="7"> ' " >]]></t></is></c>)"
       R"(<?pi <c r="Z1"> ?><c r="B1" t="str"><v>x &gt; "y"</v></c><c r="C1" s="1" x:a='/>'/></row></sheetData></worksheet>)",
       true, 1, 0, 0},
      {"rows out of order",
       R"(<sheetData><row r="2"><c r="A2"><v>1</v></c></row><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>)",
       false, -1, -1, -1},
      {"a row that comes twice",
       R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row><row r="1"><c r="B1"><v>1</v></c></row></sheetData></worksheet>)",
       false, -1, -1, -1},
      {"a cell in another row than its own",
       R"(<sheetData><row r="1"><c r="A2"><v>1</v></c></row></sheetData></worksheet>)", false, -1, -1, -1},
      {"hyperlinks after the rows",
       R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData><hyperlinks><hyperlink ref="A1"/></hyperlinks></worksheet>)",
       false, -1, -1, -1},
      {"no rows", R"(<sheetData/></worksheet>)", false, -1, -1, -1},
      {"rows that do not end", R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row>)", false, -1, -1, -1},
  };
  for (const TScanCase& Case : Cases) {
    const std::string Part = std::string(Head) + Case.Body;
    for (size_t Piece : {size_t(1) << 20, size_t(1), size_t(2), size_t(3), size_t(7), size_t(64)}) {
      SCOPED_TRACE(std::string(Case.Name) + ", pieces of " + std::to_string(Piece));
      const TsOOXMLRowScan Scan = ScanOOXMLSheetText(Part, Piece);
      EXPECT_EQ(Scan.InOrder, Case.InOrder) << Scan.Why;
      if (!Case.InOrder) {
        EXPECT_FALSE(Scan.Why.empty());
        continue;
      }
      EXPECT_EQ(Scan.LastCol, Case.LastCol);
      EXPECT_EQ(Scan.LastRow, Case.LastRow);
      EXPECT_EQ(Scan.LastValueRow, Case.LastValueRow);
    }
  }
}

// The look over a part also knows the highest shared-text index its cells name (an index past
// the table fails a whole read), wherever the part is cut; an index the reader could take in
// another way than plain digits leaves the sheet to a whole read.
TEST(OOXMLRowScan, KnowsTheHighestSharedTextIndex) {
  const struct {
    const char* Name;
    std::string Cells; // of row 1
    bool InOrder;
    int64_t LastShared;
  } Cases[] = {
      {"shared, number and formula string cells",
       R"(<c r="A1" t="s"><v>3</v></c><c r="B1" t="s"><v>1234567</v></c><c r="C1"><v>99999999</v></c>)"
       R"(<c r="D1" t="str"><f>A1</f><v>88888888</v></c><c r="E1" t="s" s="2"><f>X</f><v>12</v></c>)",
       true, 1234567},
      {"the type before the reference, prefixed names",
       R"(<x:c t="s" r="A1"><x:v>41</x:v></x:c><x:c r="B1" t='s'><x:v>7</x:v></x:c>)", true, 41},
      {"no shared cell", R"(<c r="A1"><v>5</v></c><c r="B1" t="inlineStr"><is><t>9</t></is></c>)", true, -1},
      {"an index with a space", R"(<c r="A1" t="s"><v> 3</v></c>)", false, -1},
      {"an index as a character reference", R"(<c r="A1" t="s"><v>&#51;</v></c>)", false, -1},
      {"an index as character data", R"(<c r="A1" t="s"><v><![CDATA[3]]></v></c>)", false, -1},
      {"an empty index", R"(<c r="A1" t="s"><v/></c>)", false, -1},
      {"an index of eleven digits", R"(<c r="A1" t="s"><v>12345678901</v></c>)", false, -1},
  };
  for (const auto& Case : Cases) {
    const std::string Part = std::string(Head) + "<sheetData><row r=\"1\">" + Case.Cells +
                             "</row><row r=\"2\"><c r=\"A2\"><v>0</v></c></row></sheetData></worksheet>";
    for (size_t Piece : {size_t(1) << 20, size_t(1), size_t(2), size_t(3), size_t(7)}) {
      SCOPED_TRACE(std::string(Case.Name) + ", pieces of " + std::to_string(Piece));
      const TsOOXMLRowScan Scan = ScanOOXMLSheetText(Part, Piece);
      EXPECT_EQ(Scan.InOrder, Case.InOrder) << Scan.Why;
      if (Case.InOrder) {
        EXPECT_EQ(Scan.LastShared, Case.LastShared);
      }
    }
  }
}

// The cells of a row written in every form a writer may use give the same answer as the plain
// form <c r="B1" t="s"><v>3</v></c> that most writers give, however the part is cut: attributes
// in any order or quoting, prefixed ones (which are others), a mark inside a value, a value that
// is not the cell's only child, and cells without a reference among those with one.
TEST(OOXMLRowScan, EveryFormOfACellGivesItsAnswer) {
  const struct {
    const char* Name;
    std::string Cells; // of row 1
    bool InOrder;
    int64_t LastCol, LastShared;
  } Cases[] = {
      {"plain", R"(<c r="A1" t="s"><v>3</v></c><c r="B1" s="2"><v>4.5</v></c><c r="C1" t="s"><v>12</v></c>)",
       true, 2, 12},
      {"quoted with apostrophes, type first",
       R"(<c t='s' r='A1'><v>7</v></c><c s='1' t='s' r='D1'><v>2</v></c>)", true, 3, 7},
      {"a prefixed reference is none",
       R"(<c x:r="F1" r="B1" t="s"><v>5</v></c><c x:t="s" t="n"><v>99</v></c>)", true, 2, 5},
      {"a mark inside a value", R"(<c r="A1" x:a="a>b" t="s"><v>8</v></c><c r="C1" x:b='"'><v>1</v></c>)",
       true, 2, 8},
      {"a value that is not the only child",
       R"(<c r="A1" t="s"><v>4</v><x:ext/></c><c r="B1" t="str"><f>A1</f><v>77</v></c>)", true, 1, 4},
      {"empty cells and cells without a reference",
       R"(<c r="A1" s="1"/><c t="s"><v>6</v></c><c r="D1" s="2" /><c><v>1</v></c>)", true, 4, 6},
      {"a space before the end", R"(<c r="B1" t="s" ><v>9</v></c>)", true, 1, 9},
      {"a cell of another row", R"(<c r="A1"><v>1</v></c><c r="B2" t="s"><v>1</v></c>)", false, -1, -1},
      {"a column back", R"(<c r="C1"><v>1</v></c><c r="A1"><v>1</v></c>)", true, 2, -1},
      {"an index that is a reference", R"(<c r="A1" t="s"><v>&#52;</v></c>)", false, -1, -1},
      {"a reference that is unusual", R"(<c r="1A" t="s"><v>1</v></c>)", false, -1, -1},
  };
  for (const auto& Case : Cases) {
    const std::string Part = std::string(Head) + "<sheetData><row r=\"1\">" + Case.Cells +
                             "</row><row r=\"2\"><c r=\"A2\"><v>0</v></c></row></sheetData></worksheet>";
    for (size_t Piece :
         {size_t(1) << 20, size_t(1), size_t(2), size_t(3), size_t(7), size_t(16), size_t(17)}) {
      SCOPED_TRACE(std::string(Case.Name) + ", pieces of " + std::to_string(Piece));
      const TsOOXMLRowScan Scan = ScanOOXMLSheetText(Part, Piece);
      EXPECT_EQ(Scan.InOrder, Case.InOrder) << Scan.Why;
      if (!Case.InOrder) continue;
      EXPECT_EQ(Scan.LastCol, Case.LastCol);
      EXPECT_EQ(Scan.LastShared, Case.LastShared);
      EXPECT_EQ(Scan.LastRow, 1);
      EXPECT_EQ(Scan.LastValueRow, 1);
    }
  }
}

// A sheet part of Rows rows of three cells, big enough to come from the inflater in many pieces.
std::string BigPart(int Rows, const std::string& Early = "") {
  std::string Text = std::string(Head) + "<sheetData>" + Early;
  for (int R = Early.empty() ? 1 : 4; R <= Rows; ++R) {
    const std::string N = std::to_string(R);
    Text += "<row r=\"" + N + "\"><c r=\"A" + N + "\"><v>" + N + "</v></c><c r=\"B" + N + "\" t=\"s\"><v>" +
            N + "</v></c><c r=\"C" + N + "\"><v>0." + N + "</v></c></row>";
  }
  return Text + "</sheetData></worksheet>";
}

// A package file holding Part as its sheet; Damage changes a byte near the part's end, so that
// its checksum fails only once the whole part has been inflated.
std::string PackageFile(const std::string& Name, const std::string& Part, bool Damage) {
  std::string Package = testsupport::StoredZip({{"xl/worksheets/sheet1.xml", Part}});
  if (Damage) {
    const size_t At = Package.find("</sheetData>");
    Package[At - 10] = Package[At - 10] == '1' ? '2' : '1';
  }
  const std::string File = ::testing::TempDir() + Name;
  std::ofstream(File, std::ios::binary) << Package;
  return File;
}

// The look over a part of a package file gives what the look over its text gives; a part damaged
// after its answer is known still gives that answer, one damaged before fails as the zip layer
// fails, and a look asked to stop ends early.
TEST(OOXMLRowScan, APackageFileGivesTheAnswerOfItsText) {
  const std::string InOrder = BigPart(60000);
  const TsOOXMLRowScan Want = ScanOOXMLSheetText(InOrder);
  ASSERT_TRUE(Want.InOrder) << Want.Why;
  ASSERT_GT(InOrder.size(), size_t(4) << 20);
  const std::string Part = "xl/worksheets/sheet1.xml";
  const TsOOXMLRowScan Got = ScanOOXMLSheetRows(PackageFile("scan-whole.xlsx", InOrder, false), Part);
  EXPECT_TRUE(Got.InOrder) << Got.Why;
  EXPECT_EQ(Got.LastCol, Want.LastCol);
  EXPECT_EQ(Got.LastRow, Want.LastRow);
  EXPECT_EQ(Got.LastValueRow, Want.LastValueRow);

  EXPECT_ANY_THROW(ScanOOXMLSheetRows(PackageFile("scan-damaged.xlsx", InOrder, true), Part));

  const std::string Backwards =
      BigPart(60000, R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="3"><c r="A3"><v>3</v></c></row>)"
                     R"(<row r="2"><c r="A2"><v>2</v></c></row>)");
  const TsOOXMLRowScan Early = ScanOOXMLSheetRows(PackageFile("scan-early.xlsx", Backwards, true), Part);
  EXPECT_FALSE(Early.InOrder);
  EXPECT_EQ(Early.Why, "the rows are not in ascending order");

  std::atomic<bool> Stop{true};
  const TsOOXMLRowScan Stopped =
      ScanOOXMLSheetRows(PackageFile("scan-stopped.xlsx", InOrder, false), Part, {}, &Stop);
  EXPECT_FALSE(Stopped.InOrder);
  EXPECT_EQ(Stopped.Why, "the look was stopped");
}

} // namespace
