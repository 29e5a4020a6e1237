#include "platform/xml/Parser.h"

#include "platform/xml/XmlError.h"
#include "tests/platform/xml/Dump.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace platform::xml;
using xmltest::Dump;

namespace {

struct Recorder : StreamHandler {
  std::vector<std::string> events;
  void OnContainerStart(const Node& c) override {
    std::string path;
    for (const Node* n = &c; n && n->IsElement(); n = n->Parent())
      path = std::string(1, '/').append(n->Name()).append(path);
    events.push_back("start " + path + " " + std::string(c.AttributeValue("table:name")));
  }
  void OnItem(const Node& c, const Node& item, std::size_t index) override {
    EXPECT_EQ(item.Parent(), &c);
    EXPECT_EQ(item.NextSibling(), nullptr);
    EXPECT_EQ(c.FirstChild(), nullptr);
    events.push_back(std::string(c.Name()) + "#" + std::to_string(index) + " " + Dump(&item));
  }
  void OnContainerEnd(const Node& c) override { events.push_back("end " + std::string(c.Name())); }
};

// The same record made from events: each subtree at the container's top level is rebuilt as
// the text Dump() gives for the item.
struct EventRecorder : Recorder, EventHandler {
  const Node* container = nullptr;
  std::size_t index = 0;
  int depth = 0;
  std::string item;
  EventHandler* EventsFor(const Node& c) override {
    container = &c;
    index = 0;
    return this;
  }
  void OnItem(const Node&, const Node&, std::size_t) override { ADD_FAILURE() << "an item was built"; }
  void OnStartElement(const char* name, const char* const* atts) override {
    item += '<';
    item += name;
    for (; *atts; atts += 2)
      item.append(" ").append(atts[0]).append("='").append(atts[1]).append("'");
    item += '>';
    ++depth;
  }
  void OnEndElement() override {
    item += "</>";
    if (--depth == 0) Done();
  }
  void OnLeaf(NodeType type, std::string_view value) override {
    item += type == NodeType::Text ? "T[" : type == NodeType::CData ? "D[" : "C[";
    item.append(value) += ']';
    if (depth == 0) Done();
  }
  void Done() {
    events.push_back(std::string(container->Name()) + "#" + std::to_string(index++) + " " + item);
    item.clear();
  }
};

// What a reader walking the whole tree sees: the same events, made from the full DOM.
void Expected(const Node* n, const std::vector<std::string>& containers, std::vector<std::string>& out,
              std::string path) {
  if (!n->IsElement()) return;
  path += "/" + std::string(n->Name());
  for (const std::string& c : containers) {
    if (n->Name() != c) continue;
    out.push_back("start " + path + " " + std::string(n->AttributeValue("table:name")));
    std::size_t i = 0;
    for (const Node* k = n->FirstChild(); k; k = k->NextSibling())
      out.push_back(c + "#" + std::to_string(i++) + " " + Dump(k));
    out.push_back("end " + c);
    return;
  }
  for (const Node* k = n->FirstChild(); k; k = k->NextSibling())
    Expected(k, containers, out, path);
}

// Removes the containers' children from a full dump: what the outer tree must look like.
std::string Outer(const Node* n, const std::vector<std::string>& containers) {
  std::string out;
  if (!n->IsElement()) return Dump(n);
  out += '<';
  out += n->Name();
  for (const auto& a : n->Attributes()) {
    out += ' ';
    out += a.name;
    out += "='";
    out += a.value;
    out += '\'';
  }
  out += ">";
  bool isContainer = false;
  for (const std::string& c : containers)
    isContainer |= n->Name() == c;
  if (!isContainer)
    for (const Node* k = n->FirstChild(); k; k = k->NextSibling())
      out += Outer(k, containers);
  return out + "</>";
}

} // namespace

TEST(XmlStreaming, HandsOverTheSameSubtreesAsTheWholeTree) {
  struct Case {
    const char* name;
    std::vector<std::string> containers;
    std::string xml;
  } cases[] = {
      {"pretty sheet",
       {"sheetData"},
       "<?xml version=\"1.0\"?>\n<worksheet>\n  <dimension ref=\"A1:B2\"/>\n  <sheetData>\n"
       "    <row r=\"1\">\n      <c r=\"A1\" t=\"s\"><v>0</v></c>\n      <c r=\"B1\"><v>1.5</v></c>\n    "
       "</row>\n"
       "    <!-- gap -->\n    <row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> a "
       "</t></is></c></row>\n"
       "  </sheetData>\n  <mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>\n</worksheet>\n"},
      {"prefixed, compact",
       {"x:sheetData"},
       "<x:worksheet xmlns:x=\"urn:x\"><x:sheetData><x:row><x:c><x:v>1</x:v></x:c></x:row><x:row/>"
       "</x:sheetData><x:sheetData/></x:worksheet>"},
      {"shared strings as root container",
       {"sst"},
       "<sst count=\"2\"><si><t>a</t></si><si><r><rPr><b/></rPr><t>b</t></r><r><t>c</t></r></si>"
       "<![CDATA[odd]]></sst>"},
      {"several tables",
       {"table:table"},
       "<office:document-content><office:body><office:spreadsheet>"
       "<table:table table:name=\"One\"><table:table-column/><table:table-row><table:table-cell "
       "office:value-type=\"float\" "
       "office:value=\"1\"><text:p>1</text:p></table:table-cell></table:table-row>"
       "</table:table><table:table table:name=\"Two\"><table:table-header-rows><table:table-row/>"
       "</table:table-header-rows></table:table></office:spreadsheet></office:body></"
       "office:document-content>"},
      {"2003 rows",
       {"Table"},
       "<Workbook><Styles><Style ss:ID=\"s1\"/></Styles><Worksheet ss:Name=\"S\">\r\n<Table>\r\n"
       "<Row><Cell><Data ss:Type=\"String\">x &amp; "
       "y</Data></Cell></Row>\r\n</Table></Worksheet></Workbook>"},
      {"containers at two levels are seen outside items only",
       {"sheetData", "row"},
       "<w><sheetData><row><c/></row></sheetData><row><c/><c/></row></w>"},
  };
  for (const Case& c : cases) {
    Document whole = Parse(c.xml);
    std::vector<std::string> expected;
    Expected(whole.DocumentElement(), c.containers, expected, "");

    ParseOptions options;
    options.streamContainers = c.containers;
    for (std::size_t step : {c.xml.size(), std::size_t(1), std::size_t(7)}) {
      // The same document in pieces of `step` bytes, to a handler that takes items as trees
      // and to one that takes them as parse events.
      auto check = [&](auto& handler, const char* way) {
        Parser p(options, &handler);
        for (std::size_t i = 0; i < c.xml.size(); i += step)
          p.Feed(std::string_view(c.xml).substr(i, step));
        Document outer = p.Finish();
        EXPECT_EQ(handler.events, expected) << c.name << way << ", chunk " << step;
        EXPECT_EQ(Dump(outer.DocumentElement()), Outer(whole.DocumentElement(), c.containers))
            << c.name << way;
      };
      Recorder rec;
      check(rec, "");
      EventRecorder events;
      check(events, " as events");
    }
  }
}

TEST(XmlStreaming, WithoutHandlerOrContainersTheWholeTreeIsBuilt) {
  const std::string xml = "<w><sheetData><row/><row/></sheetData></w>";
  ParseOptions options;
  options.streamContainers = {"sheetData"};
  EXPECT_EQ(Dump(Parse(xml, options).DocumentElement()), "<w><sheetData><row></><row></></></>");
  Recorder rec;
  EXPECT_EQ(Dump(Parse(xml, {}, &rec).DocumentElement()), "<w><sheetData><row></><row></></></>");
  EXPECT_TRUE(rec.events.empty());
}

TEST(XmlStreaming, HandlerErrorsStopTheParseAndPassThrough) {
  struct Failing : StreamHandler {
    int items = 0;
    void OnItem(const Node&, const Node&, std::size_t) override {
      if (++items == 2) throw std::runtime_error("reader says no");
    }
  } failing;
  ParseOptions options;
  options.streamContainers = {"sheetData"};
  Parser p(options, &failing);
  try {
    p.Feed("<w><sheetData><row/><row/><row/>");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "reader says no");
  }
  EXPECT_EQ(failing.items, 2);
  // The parser stays failed.
  EXPECT_THROW(p.Feed("</sheetData></w>"), std::runtime_error);

  // A malformed row inside a container raises like any other malformed text.
  Recorder rec;
  EXPECT_THROW(Parse("<w><sheetData><row></c></sheetData></w>", options, &rec), EXmlError);
  EventRecorder events;
  EXPECT_THROW(Parse("<w><sheetData><row></c></sheetData></w>", options, &events), EXmlError);

  // An event handler's error stops the parse at that event.
  struct FailingEvents : StreamHandler, EventHandler {
    int cells = 0;
    EventHandler* EventsFor(const Node&) override { return this; }
    void OnItem(const Node&, const Node&, std::size_t) override {}
    void OnStartElement(const char* name, const char* const*) override {
      if (std::string_view(name) == "c" && ++cells == 2) throw std::runtime_error("bad cell");
    }
    void OnEndElement() override {}
    void OnLeaf(NodeType, std::string_view) override {}
  } failingEvents;
  try {
    Parse("<w><sheetData><row><c/><c/><c/></row></sheetData></w>", options, &failingEvents);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "bad cell");
  }
  EXPECT_EQ(failingEvents.cells, 2);
}

TEST(XmlStreaming, NestedContainersStreamTheirOwnChildren) {
  // Rows inside groups (and groups inside groups) arrive one by one; the groups keep their
  // attributes in the outer tree, and item indexes count within each container.
  struct Nested : StreamHandler {
    std::vector<std::string> events;
    void OnContainerStart(const Node& c) override {
      events.push_back("start " + std::string(c.Name()) + " " + std::string(c.AttributeValue("n")));
    }
    void OnItem(const Node& c, const Node& item, std::size_t index) override {
      EXPECT_EQ(item.Parent(), &c);
      if (item.IsElement())
        events.push_back(std::string(c.Name()) + "#" + std::to_string(index) + " " + Dump(&item));
    }
    void OnContainerEnd(const Node& c) override {
      events.push_back("end " + std::string(c.Name()) + " " + std::string(c.AttributeValue("n")));
    }
  } h;
  ParseOptions options;
  options.streamContainers = {"t"};
  options.nestedStreamContainers = {"g"};
  Parser parser(options, &h);
  parser.Feed("<d><t n='1'><r>1</r><g n='a'><r>2</r><g n='b'><r>3</r></g><r>4</r></g><r>5</r>"
              "<x><g><r>6</r></g></x></t><g><r>7</r></g></d>");
  Document doc = parser.Finish();
  std::vector<std::string> expected = {
      "start t 1", "t#0 <r>T[1]</>", "start g a", "g#0 <r>T[2]</>", "start g b", "g#0 <r>T[3]</>", "end g b",
      "g#1 <r>T[4]</>", "end g a", "t#1 <r>T[5]</>",
      // A group below an item stays part of that item; outside a container it is plain tree.
      "t#2 <x><g><r>T[6]</></></>", "end t 1"};
  EXPECT_EQ(h.events, expected);
  const Node* t = doc.DocumentElement()->FirstChild();
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->FirstChild(), nullptr);
  EXPECT_EQ(t->FirstChild()->Name(), "g");
  EXPECT_EQ(t->FirstChild()->FirstChild() ? t->FirstChild()->FirstChild()->Name() : "", "g");
  EXPECT_EQ(Dump(t->NextSibling()), "<g><r>T[7]</></>");
}

TEST(XmlStreaming, WhatIsHeldStaysWithinTheTreeBound) {
  // Many small rows stream however many there are; one row, or the outer tree, larger than
  // the bound stops the parse.
  struct Counter : StreamHandler {
    std::size_t rows = 0;
    void OnItem(const Node&, const Node& item, std::size_t) override { rows += item.IsElement(); }
  };
  ParseOptions options;
  options.streamContainers = {"sheetData"};
  options.maxTreeBytes = 4096;
  std::string rows;
  for (int i = 0; i < 5000; ++i)
    rows += "<row r='" + std::to_string(i) + "'><c><v>" + std::to_string(i * 7) + "</v></c></row>";
  ASSERT_GT(rows.size(), 40 * options.maxTreeBytes);
  {
    Counter counter;
    Parse("<w><sheetData>" + rows + "</sheetData></w>", options, &counter);
    EXPECT_EQ(counter.rows, 5000u);
  }
  const std::string wideRow =
      "<row>" + std::string(2000, ' ') + "<c>" + std::string(5000, 'x') + "</c></row>";
  const std::string bigOuter = "<merge>" + std::string(5000, 'y') + "</merge>";
  struct Case {
    std::string xml;
    std::string error;
  } cases[] = {
      {"<w><sheetData>" + wideRow + "</sheetData></w>", "one item holds more than 4096 bytes"},
      {"<w><sheetData><row/></sheetData>" + bigOuter + "</w>", "the document holds more than 4096 bytes"},
  };
  for (const Case& c : cases) {
    Counter counter;
    try {
      Parse(c.xml, options, &counter);
      ADD_FAILURE() << "no error for " << c.error;
    } catch (const EXmlError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}
