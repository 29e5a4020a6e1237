#include "platform/xml/QuickScan.h"

#include "platform/xml/XmlError.h"
#include "tests/platform/xml/Dump.h"
#include "tests/platform/xml/Recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

using namespace platform::xml;
using xmltest::Dump;
using xmltest::Recorder;

namespace {

// The outer tree without the groups of rows, which only the parser alone keeps in it.
std::string Outer(const Node* n) {
  if (!n) return "";
  if (!n->IsElement()) return Dump(n);
  if (n->Name() == "table:table-header-rows" || n->Name() == "table:table-row-group" ||
      n->Name() == "table:table-rows")
    return "";
  std::string out = "<" + std::string(n->Name());
  for (const auto& a : n->Attributes())
    out += " " + std::string(a.name) + "='" + std::string(a.value) + "'";
  out += ">";
  for (const Node* k = n->FirstChild(); k; k = k->NextSibling())
    out += Outer(k);
  return out + "</>";
}

ParseOptions TableOptions() {
  ParseOptions o;
  o.streamContainers = {"table:table"};
  o.nestedStreamContainers = {"table:table-header-rows", "table:table-row-group", "table:table-rows"};
  return o;
}

// The events and the outer tree as the parser alone gives them.
std::vector<std::string> ByParser(const std::string& xml, const ParseOptions& o) {
  Recorder r;
  Document doc = Parse(xml, o, &r);
  r.events.push_back("tree " + Outer(doc.DocumentElement()));
  return r.events;
}

// The same through the quick scan, the text handed over `piece` bytes at a time.
std::vector<std::string> ByQuickScan(const std::string& xml, const ParseOptions& o, std::size_t piece) {
  Recorder r;
  std::size_t at = 0;
  Document doc = ParseQuick(o, r, [&](char* to, std::size_t size) {
    const std::size_t n = std::min({size, piece, xml.size() - at});
    std::memcpy(to, xml.data() + at, n);
    at += n;
    return n;
  });
  r.events.push_back("tree " + Outer(doc.DocumentElement()));
  return r.events;
}

std::string Doc(const std::string& tables, const std::string& head = "") {
  return head + "<office:document-content><office:body><office:spreadsheet>" + tables +
         "</office:spreadsheet></office:body></office:document-content>";
}

const std::string kRow =
    "<table:table-row table:style-name=\"ro1\"><table:table-cell office:value-type=\"float\" "
    "office:value=\"1\"><text:p>1</text:p></table:table-cell></table:table-row>";

} // namespace

TEST(XmlQuickScan, HandsOverWhatTheParserAloneHandsOver) {
  const struct {
    const char* name;
    std::string xml;
  } cases[] = {
      {"rows and cells", Doc("<table:table table:name=\"A\">" + kRow + kRow + "</table:table>")},
      {"declaration, BOM, white space between rows",
       Doc("<table:table table:name=\"A\">\n  " + kRow + "\n  " + kRow + "\n</table:table>",
           "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n")},
      {"references in text and attributes, tabs and line feeds in attributes",
       Doc("<table:table table:name=\"R&amp;D &#x41;&#66;\"><table:table-row><table:table-cell "
           "table:formula='of:=\"a&quot;b\"&apos;\t\nc' office:value-type=\"string\"><text:p>x &lt;&gt; "
           "&amp;&#233;&#x1F600; y &gt; z</text:p><text:p>line\ttwo\nthree</text:p></table:table-cell>"
           "</table:table-row>&amp; between &#10;</table:table>")},
      {"UTF-8 text and nested markup",
       Doc("<table:table table:name=\"Ünï\"><table:table-row><table:table-cell><text:p>€ 𝄞 ü<text:s "
           "text:c=\"3\"/><text:span text:style-name=\"T1\">b<text:a xlink:href=\"x\">c</text:a></text:span>"
           "</text:p><office:annotation><text:p>note</text:p></office:annotation></table:table-cell>"
           "<table:covered-table-cell/></table:table-row></table:table>")},
      {"row groups, nested and empty, header rows",
       Doc("<table:table table:name=\"G\"><table:table-header-rows>" + kRow +
           "</table:table-header-rows><table:table-row-group table:display=\"false\">" + kRow +
           "<table:table-row-group>" + kRow +
           "</table:table-row-group ></table:table-row-group>"
           "<table:table-row-group/><table:table-rows>" +
           kRow + "</table:table-rows></table:table>")},
      {"several tables, an empty one, comments and instructions outside them",
       Doc("<!-- <table:table table:name=\"no\"> --><table:table table:name=\"One\">" + kRow +
           "</table:table><?pi <table:table x=\"y\">?><table:table table:name=\"Two\"/>"
           "<table:table table:name='Three' >" +
           kRow + "</table:table ><table:tables-other/>")},
      {"a table inside a cell is part of the item",
       Doc("<table:table table:name=\"O\"><table:table-row><table:table-cell><table:table "
           "table:name=\"in\"><table:table-row/></table:table></table:table-cell></table:table-row>"
           "</table:table>")},
      {"'>' in attribute values before a table",
       Doc("<x a=\"a>b\" b='/>'/><table:table table:name=\"A\" c=\"/>\">" + kRow + "</table:table>")},
  };
  const ParseOptions o = TableOptions();
  for (const auto& c : cases) {
    const std::vector<std::string> expected = ByParser(c.xml, o);
    for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(64), c.xml.size()})
      EXPECT_EQ(ByQuickScan(c.xml, o, piece), expected) << c.name << ", pieces of " << piece;
  }
}

// Whatever lies outside the scanned subset, and every error, is refused: the caller then takes
// the parser alone, whose results and messages (with their positions) are the ones users see.
TEST(XmlQuickScan, RefusesWhatOnlyTheParserCanTellExactly) {
  const std::string table = "<table:table table:name=\"A\">";
  const struct {
    const char* name;
    std::string xml;
    bool parserAccepts;
  } cases[] = {
      {"comment in a table", Doc(table + kRow + "<!-- c -->" + kRow + "</table:table>"), true},
      {"CDATA in a cell",
       Doc(table + "<table:table-row><table:table-cell><text:p><![CDATA[x]]></text:p></table:table-cell>"
                   "</table:table-row></table:table>"),
       true},
      {"processing instruction in a table", Doc(table + "<?x y?>" + kRow + "</table:table>"), true},
      {"document type declaration",
       "<!DOCTYPE d [<!ENTITY e \"v\">]>" +
           Doc(table + "<table:table-row>&e;</table:table-row></table:table>"),
       true},
      {"carriage return in text", Doc(table + "<table:table-row>a\r\nb</table:table-row></table:table>"),
       true},
      {"carriage return in an attribute", Doc(table + "<table:table-row a=\"x\ry\"/></table:table>"), true},
      {"non-ASCII element name", Doc(table + "<tablé/></table:table>"), true},
      {"encoding other than UTF-8",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + Doc(table + "</table:table>"), true},
      {"invalid UTF-8", Doc(table + "<table:table-row>\xC3\x28</table:table-row></table:table>"), false},
      {"control character", Doc(table + "<table:table-row>\x01</table:table-row></table:table>"), false},
      {"undeclared entity", Doc(table + "<table:table-row>&nbsp;</table:table-row></table:table>"), false},
      {"character reference to a non-character", Doc(table + "<r>&#1;</r></table:table>"), false},
      {"]]> in text", Doc(table + "<r>a]]>b</r></table:table>"), false},
      {"duplicate attribute", Doc(table + "<r a=\"1\" a=\"2\"/></table:table>"), false},
      {"attributes without space", Doc(table + "<r a=\"1\"b=\"2\"/></table:table>"), false},
      {"mismatched end tag", Doc(table + "<r><c></r></c></table:table>"), false},
      {"'<' in an attribute", Doc(table + "<r a=\"<\"/></table:table>"), false},
      {"error after a table", Doc(table + kRow + "</table:table><x></y>"), false},
      {"text ends inside a table",
       "<office:document-content><office:body><office:spreadsheet>" + table + kRow, false},
  };
  const ParseOptions o = TableOptions();
  for (const auto& c : cases) {
    bool parsed = true;
    try {
      ByParser(c.xml, o);
    } catch (const EXmlError&) {
      parsed = false;
    }
    EXPECT_EQ(parsed, c.parserAccepts) << c.name;
    for (std::size_t piece : {std::size_t(5), c.xml.size()})
      EXPECT_THROW(ByQuickScan(c.xml, o, piece), QuickScanRefused) << c.name << ", pieces of " << piece;
  }
}

// Long names, attribute values and texts are taken many bytes at a time: whatever byte stands
// anywhere in such a run, the scan hands over what the parser alone hands over, or refuses (and
// refuses what the parser rejects).
TEST(XmlQuickScan, EveryByteInLongRunsIsTakenAsByTheParser) {
  const ParseOptions o = TableOptions();
  const std::string run = "abcdefghijklmnopqrstuvwxyz-ABCDEFGHIJ.0123456789_";
  for (int b = 1; b < 256; ++b) {
    for (std::size_t at : {std::size_t(0), std::size_t(30)}) {
      std::string with = run;
      with[at] = static_cast<char>(b);
      const std::string places[] = {
          "<table:cell" + with + "/>",
          "<table:cell table:formula=\"" + with + "\" office:value='" + with + "'/>",
          "<text:p>" + with + "</text:p>",
      };
      for (const std::string& place : places) {
        const std::string xml = Doc("<table:table table:name=\"A\"><table:table-row>" + place +
                                    "</table:table-row></table:table>");
        std::vector<std::string> expected;
        try {
          expected = ByParser(xml, o);
        } catch (const EXmlError&) {
        }
        try {
          const std::vector<std::string> got = ByQuickScan(xml, o, xml.size());
          EXPECT_EQ(got, expected) << "byte " << b << " at " << at << " in " << place;
        } catch (const QuickScanRefused&) {
          // A refusal is safe but slow: a letter or digit must never send the scan back to
          // the parser, or a fault in the many-bytes-at-a-time path would go unseen here.
          EXPECT_FALSE(std::isalnum(b)) << "byte " << b << " at " << at << " in " << place;
        }
      }
    }
  }
}

TEST(XmlQuickScan, RefusesPastTheParsersBounds) {
  const std::string deep = Doc("<table:table table:name=\"A\"><r><c><p><s>x</s></p></c></r></table:table>");
  // The table is the 4th level: its cell text lies at the 8th.
  ParseOptions o = TableOptions();
  o.maxDepth = 8;
  EXPECT_EQ(ByQuickScan(deep, o, deep.size()), ByParser(deep, o));
  o.maxDepth = 7;
  EXPECT_THROW(ByParser(deep, o), EXmlError);
  EXPECT_THROW(ByQuickScan(deep, o, deep.size()), QuickScanRefused);

  // A row larger than the bound on one item.
  o = TableOptions();
  o.maxTreeBytes = 4096;
  const std::string big =
      Doc("<table:table table:name=\"A\"><r>" + std::string(5000, 'x') + "</r></table:table>");
  EXPECT_THROW(ByParser(big, o), EXmlError);
  EXPECT_THROW(ByQuickScan(big, o, big.size()), QuickScanRefused);

  // Row groups stay in the outer tree, which the bound covers too.
  std::string groups;
  for (int i = 0; i < 100; ++i)
    groups += "<table:table-row-group table:display=\"x\"/>";
  const std::string many = Doc("<table:table table:name=\"A\">" + groups + "</table:table>");
  EXPECT_THROW(ByParser(many, o), EXmlError);
  EXPECT_THROW(ByQuickScan(many, o, many.size()), QuickScanRefused);
}

// Going on in place: what the scan does not take the parser reads on from there, so a
// well-formed document gives the parser's items once and in order; an error still refuses (the
// parser's message would name a wrong position), and so does what the parser cannot take over
// in place (inside a group of rows).
TEST(XmlQuickScan, GoesOnWithTheParserWhereItCan) {
  const std::string table = "<table:table table:name=\"A\">";
  const std::string group = "<table:table-row-group>";
  const struct {
    const char* name;
    std::string xml;
    bool goesOn;
  } cases[] = {
      {"comment between rows", Doc(table + kRow + "<!-- c -->" + kRow + "</table:table>"), true},
      {"CDATA in a cell of the second table",
       Doc(table + kRow + "</table:table>" + table + kRow +
           "<table:table-row><table:table-cell><text:p><![CDATA[x]]></text:p></table:table-cell>"
           "</table:table-row>" +
           kRow + "</table:table>"),
       true},
      {"carriage return between rows, then a group",
       Doc(table + kRow + "\r\n" + kRow + group + kRow + "</table:table-row-group></table:table>"), true},
      {"non-ASCII element name", Doc(table + kRow + "<tablé/>" + kRow + "</table:table>"), true},
      {"encoding other than UTF-8",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + Doc(table + kRow + "</table:table>"), true},
      {"document type declaration",
       "<!DOCTYPE d [<!ENTITY e \"v\">]>" +
           Doc(table + "<table:table-row>&e;</table:table-row></table:table>"),
       true},
      {"comment inside a group",
       Doc(table + group + kRow + "<!-- c -->" + kRow + "</table:table-row-group></table:table>"), false},
      {"error after the place", Doc(table + kRow + "<!-- c --><r></s></table:table>"), false},
      {"undeclared entity", Doc(table + kRow + "<table:table-row>&nbsp;</table:table-row></table:table>"),
       false},
  };
  const ParseOptions o = TableOptions();
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t(5), c.xml.size()}) {
      Recorder r;
      std::size_t at = 0;
      auto read = [&](char* to, std::size_t size) {
        const std::size_t n = std::min({size, piece, c.xml.size() - at});
        std::memcpy(to, c.xml.data() + at, n);
        at += n;
        return n;
      };
      if (!c.goesOn) {
        EXPECT_THROW(ParseQuick(o, r, read, true), QuickScanRefused) << c.name << ", pieces of " << piece;
        continue;
      }
      Document doc = ParseQuick(o, r, read, true);
      // The groups handed over before the parser took over are not in its tree.
      r.events.push_back("tree " + Outer(doc.DocumentElement()));
      EXPECT_EQ(r.events, ByParser(c.xml, o)) << c.name << ", pieces of " << piece;
    }
  }
}
