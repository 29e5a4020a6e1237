#include <gtest/gtest.h>

#include "spreadsheet/readers/OOXMLRowScan.h"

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

} // namespace
