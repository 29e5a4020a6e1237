/*
 * Tests the XML parser on whole texts and on texts fed in pieces, comparing trees through Dump. It
 * covers the node kinds and names it builds, the DomAccess helpers, one text node per run of text
 * however the input is cut, errors with line and column, limits on depth, text length and entity
 * expansion, and decoding of declared encodings to UTF-8. ParseThroughBuffer writes pieces into
 * room the parser hands out, Feed takes a view of the caller's bytes, and both paths end with
 * Finish.
 */
#include "platform/xml/Parser.h"

#include "platform/xml/DomAccess.h"
#include "platform/xml/XmlError.h"
#include "tests/platform/xml/Dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::xml;
using xmltest::Dump;

namespace {

std::vector<const Node*> Children(const Node* n) {
  std::vector<const Node*> out;
  for (const Node* c = n->FirstChild(); c; c = c->NextSibling())
    out.push_back(c);
  return out;
}

// Feeds the text in pieces of step bytes written into the parser's own buffer.
Document ParseThroughBuffer(std::string_view xml, std::size_t step) {
  Parser p;
  for (std::size_t i = 0; i < xml.size(); i += step) {
    std::string_view piece = xml.substr(i, step);
    // Asks for step bytes of room even when the last piece is shorter; FeedBuffer then says how
    // many of them were filled.
    char* room = p.Buffer(step);
    piece.copy(room, piece.size());
    p.FeedBuffer(piece.size());
  }
  return p.Finish();
}

} // namespace

TEST(XmlParser, BuildsTreeWithNamesAsWrittenWhiteSpaceAndAllNodeKinds) {
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!-- before -->\n"
                          "<x:worksheet xmlns:x=\"urn:x\" b=\"2\" a=\"1\" r:id=\"&lt;&#x41;&gt;\">\n"
                          "  <x:c>a&amp;b<![CDATA[<raw>&amp;]]>tail</x:c><t> 12 </t><e/>"
                          "<!--note--><t></t></x:worksheet>";
  Document doc = Parse(xml);

  const Node* root = doc.Root();
  ASSERT_EQ(root->Type(), NodeType::Document);
  auto top = Children(root);
  // The XML declaration makes no node, so the document holds only the comment and the root
  // element.
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0]->Name(), "#comment");
  EXPECT_EQ(top[0]->Value(), " before ");

  const Node* ws = doc.DocumentElement();
  ASSERT_EQ(ws, top[1]);
  EXPECT_EQ(ws->Name(), "x:worksheet");
  EXPECT_EQ(ws->Parent(), root);
  // Attributes in document order, namespace declarations included, names as written.
  ASSERT_EQ(ws->Attributes().size(), 4u);
  EXPECT_EQ(ws->Attributes()[0].name, "xmlns:x");
  EXPECT_EQ(ws->Attributes()[1].name, "b");
  EXPECT_EQ(ws->Attributes()[2].name, "a");
  // Attribute values come back with their references resolved, which turns this value into "<A>".
  EXPECT_EQ(ws->AttributeValue("r:id"), "<A>");
  // FindAttribute matches whole names, so "id" does not find "r:id".
  EXPECT_EQ(ws->FindAttribute("id"), nullptr);

  EXPECT_EQ(Dump(ws), "<x:worksheet xmlns:x='urn:x' b='2' a='1' r:id='<A>'>T[\n  ]"
                      "<x:c>T[a&b]D[<raw>&amp;]T[tail]</><t>T[ 12 ]</><e></>C[note]<t></></>");

  auto kids = Children(ws);
  ASSERT_EQ(kids.size(), 6u);
  EXPECT_EQ(kids[0]->Name(), "#text");
  EXPECT_EQ(kids[1]->FirstChild()->NextSibling()->Name(), "#cdata-section");
  EXPECT_EQ(kids[4]->Name(), "#comment");
  EXPECT_EQ(kids[5]->NextSibling(), nullptr);
  EXPECT_EQ(kids[5]->Parent(), ws);
  EXPECT_EQ(ws->FindChild("t"), kids[2]);
  EXPECT_EQ(ws->FindChild("c"), nullptr); // prefixes are part of the name
  EXPECT_EQ(ws->FindChild("x:c"), kids[1]);
  // TextContent joins the text of every descendant: the CDATA's "&amp;" stays as written, while
  // the reference in ordinary text is resolved.
  EXPECT_EQ(kids[1]->TextContent(), "a&b<raw>&amp;tail");
  // An element's own Value is empty, because its text lives in child nodes.
  EXPECT_EQ(ws->Value(), "");
}

TEST(XmlParser, AccessorsFollowFirstChildRules) {
  Document doc = Parse("<r sheetId=\"3\" x:a=\"\"><t> 12 </t><t/><t><r>x</r>later</t><t><!--c-->x</t>"
                       "<t><![CDATA[x]]></t></r>");
  const Node* r = doc.DocumentElement();
  auto t = Children(r);
  struct Case {
    const Node* node;
    std::string value;
  } cases[] = {{t[0], " 12 "}, {t[1], ""}, {t[2], ""}, {t[3], ""}, {t[4], ""}, {t[0]->FirstChild(), ""}};
  for (const Case& c : cases)
    EXPECT_EQ(GetNodeValue(c.node), c.value) << Dump(c.node);

  EXPECT_EQ(GetAttrValue(r, "sheetId"), "3");
  // Attribute names match case-sensitively, and an empty value reads the same as a missing
  // attribute.
  EXPECT_EQ(GetAttrValue(r, "sheetID"), "");
  EXPECT_EQ(GetAttrValue(r, "x:a"), "");
  EXPECT_EQ(GetAttrValue(nullptr, "sheetId"), "");
  EXPECT_EQ(GetAttrValue(t[0]->FirstChild(), "sheetId"), "");
}

TEST(XmlParser, AdjacentTextIsOneNodeHoweverTheInputIsCut) {
  // Character references, entities and line breaks make expat report text in pieces.
  const std::string xml = "<!DOCTYPE r [<!ENTITY e \"EE\">]><r>a&#10;b&e;c\r\nd&amp;<b/>x</r>";
  // The CRLF becomes one "\n", and the reference &#10; also gives "\n", all inside the same text
  // node as the entity's "EE".
  std::string whole = Dump(Parse(xml).DocumentElement());
  EXPECT_EQ(whole, "<r>T[a\nbEEc\nd&]<b></>T[x]</>");
  // Every cut from one to seven bytes, through both Feed and the buffer, must give the same dump
  // as the whole text.
  for (std::size_t step = 1; step <= 7; ++step) {
    Parser p;
    for (std::size_t i = 0; i < xml.size(); i += step)
      p.Feed(std::string_view(xml).substr(i, step));
    EXPECT_EQ(Dump(p.Finish().DocumentElement()), whole) << "chunk size " << step;
    EXPECT_EQ(Dump(ParseThroughBuffer(xml, step).DocumentElement()), whole) << "buffer of " << step;
  }
}

TEST(XmlParser, MalformedOrUnsafeTextRaisesWithPosition) {
  struct Case {
    const char* xml;
    std::uint64_t line;
  } cases[] = {
      {"", 1},
      {"<a>", 1},
      {"<a></b>", 1},
      {"<a/><b/>", 1},
      {"<a>\n<b x='1' x='2'/></a>", 2},
      {"<a>&undefined;</a>", 1},
      {"<a>\n\n  <b>text</a>", 3},
      {"<a>\x01</a>", 1},
      {"<a>\xff\xfe</a>", 1},
      {"text", 1},
      {"<a/>trailing", 1},
      // External entities are never loaded, whatever they point at.
      {"<!DOCTYPE a [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>\n<a>&ext;</a>", 2},
      // An entity only an unread external DTD could declare must not vanish silently.
      {"<!DOCTYPE a SYSTEM \"a.dtd\">\n<a>&nbsp;</a>", 2},
  };
  // Each case must fail with the line of the error, a column of at least 1, a message that names
  // the line, and a non-empty reason.
  for (const Case& c : cases) {
    try {
      Parse(c.xml);
      ADD_FAILURE() << "accepted: " << c.xml;
    } catch (const EXmlError& e) {
      EXPECT_EQ(e.Line(), c.line) << c.xml << " -> " << e.what();
      EXPECT_GE(e.Column(), 1u);
      EXPECT_NE(std::string(e.what()).find("line"), std::string::npos);
      EXPECT_FALSE(e.Reason().empty());
    }
    // Fed through the parser's buffer, the text fails the same way (at the latest at its end).
    try {
      // Through the buffer the error may first show when Finish runs, but it must still carry the
      // same line.
      ParseThroughBuffer(c.xml, 3);
      ADD_FAILURE() << "accepted through the buffer: " << c.xml;
    } catch (const EXmlError& e) {
      EXPECT_EQ(e.Line(), c.line) << c.xml << " -> " << e.what();
    }
  }
}

TEST(XmlParser, SafetyLimitsFail) {
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
  // Each entity repeats the one before it ten times, so lol9 would expand to 10^9 copies of "lol",
  // about three gigabytes.
  for (int i = 2; i <= 9; ++i) {
    std::string prev = "&lol" + std::to_string(i - 1) + ";";
    std::string body;
    for (int k = 0; k < 10; ++k)
      body += prev;
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"" + body + "\">";
  }
  laughs += "]><lolz>&lol9;</lolz>";
  EXPECT_THROW(Parse(laughs), EXmlError);

  std::string deep;
  for (int i = 0; i < 100000; ++i)
    deep += "<a>";
  try {
    Parse(deep);
    ADD_FAILURE() << "deep nesting accepted";
  } catch (const EXmlError& e) {
    // With default options the depth limit is 256.
    EXPECT_NE(e.Reason().find("deeper than 256"), std::string::npos) << e.what();
  }
  // Within the limit the same structure parses.
  ParseOptions shallow;
  shallow.maxDepth = 3;
  // maxDepth counts elements: three levels pass and four fail.
  EXPECT_NO_THROW(Parse("<a><b><c/></b></a>", shallow));
  EXPECT_THROW(Parse("<a><b><c><d/></c></b></a>", shallow), EXmlError);

  ParseOptions shortText;
  shortText.maxTextLength = 4;
  // maxTextLength counts text after references are resolved. "1&#50;34" is four characters and
  // passes, "1&#50;345" is five and fails, and comments are counted too.
  EXPECT_NO_THROW(Parse("<a>1&#50;34<!--1234--></a>", shortText));
  EXPECT_THROW(Parse("<a>1&#50;345</a>", shortText), EXmlError);
  EXPECT_THROW(Parse("<a><!--12345--></a>", shortText), EXmlError);
}

TEST(XmlParser, ReadsTextInTheDeclaredEncoding) {
  // "<a>é</a>" as UTF-16 LE with a byte-order mark.
  const char utf16[] = "\xff\xfe<\0a\0>\0\xe9\0<\0/\0a\0>\0";
  // The text comes out as UTF-8 whatever the input encoding, so the dump expects a two-byte
  // sequence.
  EXPECT_EQ(Dump(Parse(std::string_view(utf16, sizeof utf16 - 1)).DocumentElement()), "<a>T[\xc3\xa9]</>");
  struct Case {
    const char* xml;
    const char* dump;
  } cases[] = {
      {"<?xml version='1.0' encoding='ISO-8859-1'?><a>\xe9</a>", "<a>T[\xc3\xa9]</>"},
      {"<?xml version='1.0' encoding='windows-1252'?><a b='\x80'>\x93x\x94</a>",
       "<a b='\xe2\x82\xac'>T[\xe2\x80\x9cx\xe2\x80\x9d]</>"},
      {"<?xml version='1.0' encoding='CP1251'?><\xc0>\xe1</\xc0>", "<\xd0\x90>T[\xd0\xb1]</>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Dump(Parse(c.xml).DocumentElement()), c.dump) << c.xml;
  // A byte the code page leaves undefined, and an encoding nobody knows, are errors.
  EXPECT_THROW(Parse("<?xml version='1.0' encoding='windows-1252'?><a>\x81</a>"), EXmlError);
  EXPECT_THROW(Parse("<?xml version='1.0' encoding='x-no-such'?><a/>"), EXmlError);
}
