/*
 * Checks that the parser's streaming mode gives a reader the same content as parsing the whole
 * document at once. When `streamContainers` names an element and a handler is given, each
 * top-level child of that element goes to the handler, and the tree returned by `Finish` keeps the
 * container without those children. A handler gets each child either as a built `Node` through
 * `OnItem`, or as start, end and leaf events when `EventsFor` returns an `EventHandler`.
 * `Expected` and `Outer` work out from a full parse what the handler and the outer tree must show.
 * Every input is also fed in pieces of several sizes, so the results must not depend on where the
 * text is cut.
 */
#include "platform/xml/Parser.h"

#include "platform/xml/TreeBuilder.h"

#include "platform/xml/XmlError.h"
#include "tests/platform/xml/Dump.h"
#include "tests/platform/xml/Recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform::xml;
using xmltest::Dump;
using xmltest::Recorder;

namespace {

// The same record made from events: each subtree at the container's top level is rebuilt as
// the text Dump() gives for the item.
struct EventRecorder : Recorder, EventHandler {
  // Set by `EventsFor` so that `Done` can name the container, as `Recorder` names it from
  // `OnItem`'s first argument.
  const Node* container = nullptr;
  // Counts the items within the current container, starting again at zero each time `EventsFor`
  // opens a container.
  std::size_t index = 0;
  // Number of elements still open within the current item; when it is zero, the next event starts
  // a new item.
  int depth = 0;
  // The current item, written in the same form as `Dump`, so that this record can equal the one
  // `Expected` builds from a full tree.
  std::string item;
  // Returning itself asks for the container's children as events; the test expects that no item
  // `Node` is then built, which is why `OnItem` fails.
  EventHandler* EventsFor(const Node& c) override {
    container = &c;
    index = 0;
    return this;
  }
  void OnItem(const Node&, const Node&, std::size_t) override { ADD_FAILURE() << "an item was built"; }
  // `atts` holds name and value pairs and ends with a null name. For example {"r", "1", null}
  // gives "<row r='1'>", and an empty list gives just "<row>".
  void OnStartElement(const char* name, const char* const* atts) override {
    item += '<';
    item += name;
    for (; *atts; atts += 2)
      item.append(" ").append(atts[0]).append("='").append(atts[1]).append("'");
    item += '>';
    ++depth;
  }
  // Only the close of a top-level element ends the item; closes of deeper elements just add "</>".
  void OnEndElement() override {
    item += "</>";
    if (--depth == 0) Done();
  }
  // Text becomes T[...], CDATA becomes D[...] and any other leaf type (comments) becomes C[...]. A
  // leaf at depth zero is a whole item by itself: in the pretty sheet, the whitespace between rows
  // and "<!-- gap -->" each take their own index.
  void OnLeaf(NodeType type, std::string_view value) override {
    item += type == NodeType::Text ? "T[" : type == NodeType::CData ? "D[" : "C[";
    item.append(value) += ']';
    if (depth == 0) Done();
  }
  // Uses the index and then increments it, so items are numbered 0, 1, 2 within each container,
  // and clears the text for the next item.
  void Done() {
    events.push_back(std::string(container->Name()) + "#" + std::to_string(index++) + " " + item);
    item.clear();
  }
};

// What a reader walking the whole tree sees: the same events, made from the full DOM.
void Expected(const Node* n, const std::vector<std::string>& containers, std::vector<std::string>& out,
              std::string path) {
  // Non-element nodes produce no events. The path collects "/name" for each element from the root
  // down, for example "/worksheet/sheetData", to match the path `Recorder` builds by walking
  // parents.
  if (!n->IsElement()) return;
  path += "/" + std::string(n->Name());
  // The first container name that matches emits start, one entry per child (text and comment nodes
  // included), and end, then returns without descending. So a container name inside an item stays
  // part of that item, as in the two-level case, where only the row outside sheetData is a
  // container.
  for (const std::string& c : containers) {
    if (n->Name() != c) continue;
    out.push_back("start " + path + " " + std::string(n->AttributeValue("table:name")));
    std::size_t i = 0;
    for (const Node* k = n->FirstChild(); k; k = k->NextSibling())
      out.push_back(c + "#" + std::to_string(i++) + " " + Dump(k));
    out.push_back("end " + c);
    return;
  }
  // Other elements pass the search on to each child, carrying the path so far.
  for (const Node* k = n->FirstChild(); k; k = k->NextSibling())
    Expected(k, containers, out, path);
}

// Removes the containers' children from a full dump: what the outer tree must look like.
std::string Outer(const Node* n, const std::vector<std::string>& containers) {
  // Writes elements in `Dump`'s form, attributes as name='value' and the close as "</>".
  // Non-elements are written by `Dump` itself.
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
  // A container keeps its tag and attributes but loses all its children, for example
  // "<sheetData></>". A container nested inside another container is never reached, because its
  // parent is not descended into either.
  bool isContainer = false;
  for (const std::string& c : containers)
    isContainer |= n->Name() == c;
  if (!isContainer)
    for (const Node* k = n->FirstChild(); k; k = k->NextSibling())
      out += Outer(k, containers);
  return out + "</>";
}

} // namespace

// Each case names its containers and gives a document. It covers whitespace and comment items,
// prefixed names, an empty second container, a root that is a container, a CDATA item, several
// tables told apart by table:name, CRLF line ends, and a container name at two levels.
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
  // The whole-tree parse is the reference for both the event list and the outer tree.
  for (const Case& c : cases) {
    Document whole = Parse(c.xml);
    std::vector<std::string> expected;
    Expected(whole.DocumentElement(), c.containers, expected, "");

    ParseOptions options;
    options.streamContainers = c.containers;
    // Pieces the size of the whole text, of one byte and of seven bytes, so that tags, references
    // and container names are split at every point.
    for (std::size_t step : {c.xml.size(), std::size_t(1), std::size_t(7)}) {
      // The same document in pieces of `step` bytes, to a handler that takes items as trees
      // and to one that takes them as parse events.
      auto check = [&](auto& handler, const char* way) {
        // The lambda is generic, so one body drives both the tree handler and the event handler.
        // `Finish` returns the outer document, which must equal the full tree with the container
        // children removed.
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

// Streaming needs both container names and a handler. Options without a handler, or a handler with
// default options, give the full tree, and the handler gets no calls.
TEST(XmlStreaming, WithoutHandlerOrContainersTheWholeTreeIsBuilt) {
  const std::string xml = "<w><sheetData><row/><row/></sheetData></w>";
  ParseOptions options;
  options.streamContainers = {"sheetData"};
  EXPECT_EQ(Dump(Parse(xml, options).DocumentElement()), "<w><sheetData><row></><row></></></>");
  Recorder rec;
  EXPECT_EQ(Dump(Parse(xml, {}, &rec).DocumentElement()), "<w><sheetData><row></><row></></></>");
  EXPECT_TRUE(rec.events.empty());
}

// An exception thrown by a handler leaves `Feed` unchanged. Because the second row throws, the
// third row is never delivered (items stays 2), and every later `Feed` on the same parser throws
// as well.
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
  // The malformed text sits inside a streamed item, so the error has to come up whether items are
  // built as trees or sent as events.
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

// "g" is streamed only below a "t" container: "g a" and "g b" open and close around their own
// rows, each with its own count. A "g" inside the item "x", or after "t" has closed, is not
// streamed.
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
      // Only element items are recorded, so the expected list holds rows and groups and nothing
      // else.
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
  // In the outer tree the rows are gone but the groups stay. The first child of t is "g a", its
  // first child is "g b", and the later "g" is still complete beside t.
  const Node* t = doc.DocumentElement()->FirstChild();
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->FirstChild(), nullptr);
  EXPECT_EQ(t->FirstChild()->Name(), "g");
  // The ternary compares against "" when there is no child, so a missing node fails the check
  // instead of being dereferenced.
  EXPECT_EQ(t->FirstChild()->FirstChild() ? t->FirstChild()->FirstChild()->Name() : "", "g");
  EXPECT_EQ(Dump(t->NextSibling()), "<g><r>T[7]</></>");
}

// maxTreeBytes limits what is held at one time, meaning one item or the outer tree, not the size
// of the input.
TEST(XmlStreaming, WhatIsHeldStaysWithinTheTreeBound) {
  // Many small rows stream however many there are; one row, or the outer tree, larger than
  // the bound stops the parse.
  struct Counter : StreamHandler {
    std::size_t rows = 0;
    // Adds one per element item and nothing for other leaves, so the count is the number of rows.
    void OnItem(const Node&, const Node& item, std::size_t) override { rows += item.IsElement(); }
  };
  ParseOptions options;
  options.streamContainers = {"sheetData"};
  options.maxTreeBytes = 4096;
  std::string rows;
  for (int i = 0; i < 5000; ++i)
    rows += "<row r='" + std::to_string(i) + "'><c><v>" + std::to_string(i * 7) + "</v></c></row>";
  // Each row is at least about 40 bytes, so 5000 rows exceed 40 × 4096 = 163840 bytes. The parse
  // succeeding shows that rows are released after each item instead of being kept.
  ASSERT_GT(rows.size(), 40 * options.maxTreeBytes);
  {
    Counter counter;
    Parse("<w><sheetData>" + rows + "</sheetData></w>", options, &counter);
    EXPECT_EQ(counter.rows, 5000u);
  }
  // About 7000 bytes in one row: a single item over the bound.
  const std::string wideRow =
      "<row>" + std::string(2000, ' ') + "<c>" + std::string(5000, 'x') + "</c></row>";
  // About 5000 bytes outside any container: the outer tree over the bound while the streamed part
  // stays small.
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
      // Only the quoted part of the message is checked, so text added around it, such as a
      // position, does not fail the test.
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

// A `TreeBuilder` takes the container's events in place of built items. Its tree must equal the
// parser's own tree of the same element, with attributes, references, CDATA, comment and nesting
// included.
TEST(XmlStreaming, TreeBuiltFromEventsIsTheParsersTree) {
  // A tree built from a container's events, read by the own reader or by expat (an
  // instruction is expat's alone), is the tree the parser builds of the same element.
  struct Builder : StreamHandler {
    TreeBuilder tree;
    // `Clear` runs before each container hands over its events, so every container starts from an
    // empty tree.
    EventHandler* EventsFor(const Node&) override {
      tree.Clear();
      return &tree;
    }
    void OnItem(const Node&, const Node&, std::size_t) override { ADD_FAILURE() << "an item was built"; }
  };
  const std::string element =
      "<a x='1' y=\"&amp;&#65;\t\"><b/>text &lt;<![CDATA[cd]]>more<!--c--><c k=''><d>deep</d></c>tail</a>";
  const std::string expected = Dump(Parse(element).DocumentElement());
  ParseOptions options;
  options.streamContainers = {"t"};
  // The element alone, after a processing instruction, and followed by a second element. The test
  // expects `Element()` to give the first element in every case.
  for (const std::string& content : {element, "<?pi?>" + element, element + "<a>second</a>"}) {
    Builder builder;
    Parse("<d><t>" + content + "</t></d>", options, &builder);
    const Node* built = builder.tree.Element();
    ASSERT_NE(built, nullptr) << content;
    EXPECT_EQ(Dump(built), expected) << content;
    // Leaves are named as the parser names them, and every node knows its parent.
    std::string names;
    for (const Node* c = built->FirstChild(); c; c = c->NextSibling()) {
      EXPECT_EQ(c->Parent(), built);
      names.append(c->Name()).append(" ");
    }
    // Leaf names are "#text", "#cdata-section" and "#comment", in document order, with the CDATA
    // kept apart from the text on either side.
    EXPECT_EQ(names, "b #text #cdata-section #text #comment c #text ") << content;
    // After `Clear`, `Element()` must be null again.
    builder.tree.Clear();
    EXPECT_EQ(builder.tree.Element(), nullptr);
  }
}

TEST(XmlStreaming, ContentReadAsEventsIsWhatExpatReads) {
  // The content of a container read as events is read by the parser's own reader where it
  // can: what a handler gets, and every error with its position, must be what expat gives
  // for the same text however it is cut into pieces, before, inside and after the
  // container, down to text the own reader leaves to expat.
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<w a=\"1\">\n <dim ref=\"A1\"/>\n <sheetData\n  x=\"y>\">";
  const std::string tail = "</sheetData>\n <after n=\"1\"><m/></after>\n</w>\n";
  struct Case {
    const char* name;
    std::string content; // of the container
    bool wellFormed;
    // Replaces the usual head for cases that need a declaration, a DOCTYPE or their own first
    // bytes.
    std::string head = ""; // when not the usual one
  } cases[] = {
      {"plain rows", "\n  <row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>1.5</v></c></row>\n",
       true},
      {"references",
       "<row><c><is><t>&lt;a&gt; &amp; &quot;b&quot; &apos;c&apos; "
       "&#65;&#x42;&#xe9;&#x1F600;&#13;</t></is></c></row>",
       true},
      {"attribute values",
       "<row a='x\"y' b=\"p'q\" c=\"t\tn\nm\" d=\"&#10;&#9;&amp;&lt;\" e = \"sp\" f=\"]]>\"/>", true},
      {"white space in tags", "<row\n  r=\"2\"\t><c\nr=\"A2\"  ><v >3</v\n></c ></row >", true},
      {"cdata, comments, mixed text",
       "<!-- top --><row><c><is><t>a<![CDATA[<b>&amp;]]>c<!--x-->d<![CDATA[]]></t></is></c></row>  text  "
       "<!---->",
       true},
      {"prefixes and names",
       "<x:row xmlns:x=\"u\" x:r=\"1\"><x:c _a.b-c=\"1\" :z=\"2\"><x:v>1</x:v></x:c></x:row><a:b:c/>", true},
      {"non-ASCII text", "<row><c><v>\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 \xef\xbf\xbd</v></c></row>", true},
      {"empty and nested", "<row/><row><c/><c><v/></c><d><e><f><g>deep</g></f></e></d></row>", true},
      {"left to expat: instruction",
       "<row><c><v>1</v></c></row><row><?pi data?><c><v>2</v></c></row><row><c><v>3</v></c></row>", true},
      {"left to expat: carriage return", "<row>\r\n<c><v>1\r2</v></c></row>\r\n<row/>", true},
      {"left to expat: C1 control and name", "<row><c><v>\xc2\x85</v></c></row><r\xc3\xa9w/><row/>", true},
      {"left to expat: many attributes",
       "<row a1=\"1\" a2=\"2\" a3=\"3\" a4=\"4\" a5=\"5\" a6=\"6\" a7=\"7\" a8=\"8\" a9=\"9\" a10=\"1\" "
       "a11=\"1\" a12=\"1\" a13=\"1\" a14=\"1\" a15=\"1\" a16=\"1\" a17=\"1\" a18=\"1\" a19=\"1\" a20=\"1\" "
       "a21=\"1\" a22=\"1\" a23=\"1\" a24=\"1\" a25=\"1\" a26=\"1\" a27=\"1\" a28=\"1\" a29=\"1\" a30=\"1\" "
       "a31=\"1\" a32=\"1\" a33=\"1\"/>",
       true},
      {"mismatched end tag", "<row><c></row></c>", false},
      {"unknown entity", "<row>\n<c>&nbsp;</c></row>", false},
      {"bad character references", "<row><c>&#0;</c><c>&#xD800;</c></row>", false},
      {"cdata end in text", "<row><c>a]]>b</c></row>", false},
      {"double hyphen in comment", "<row><!-- a -- b --></row>", false},
      {"comment ending in a hyphen", "<row><!-- a ---></row>", false},
      {"duplicate attribute", "<row><c r=\"1\" r=\"2\"/></row>", false},
      {"attributes not set apart", "<row><c r=\"1\"t=\"2\"/></row>", false},
      {"less-than in a value", "<row><c r=\"<\"/></row>", false},
      {"malformed UTF-8", "<row><c>\xc3\x28</c></row>", false},
      {"overlong UTF-8", "<row><c>\xc0\xaf</c></row>", false},
      {"surrogate in UTF-8", "<row><c>\xed\xa0\x80</c></row>", false},
      {"non-character", "<row><c>\xef\xbf\xbe</c></row>", false},
      {"control character", "<row><c>a\x01</c></row>", false},
      {"error after many lines", "<row/>\n<row/>\n\n  <row>\xc3\xa9\xc3\xa9<c><v>1</v></c><c><<</c></row>",
       false},
      {"unclosed at the container's end", "<row><c>", false},
      {"single-byte encoding", "<row><c a=\"\xc3\xa9\"><v>\xc3\xa9</v></c></row><row><v>\x80\xe9</v></row>",
       true, "<?xml version=\"1.0\" encoding=\"windows-1252\"?><w><sheetData>"},
      // A line feed and a zero byte make expat read UTF-16, unless the line feed reaches it alone.
      {"first bytes that choose the encoding", "", false, std::string("\n\0<a '=>b\x80\xff'<", 13)},
      {"declared entity and default", "<row><c/></row><row><c><v>&e;</v></c></row>", true,
       "<!DOCTYPE w [<!ENTITY e \"ent\"><!ATTLIST c d CDATA \"default\">]><w><sheetData>"},
  };
  ParseOptions options;
  options.streamContainers = {"sheetData"};
  for (const Case& c : cases) {
    // An empty head in a case means the shared head is used.
    const std::string& start = c.head.empty() ? head : c.head;
    // Variant 0 is the full document. Variant 1 breaks it after the container, so the error
    // position has to be counted through the streamed part. Variant 2 ends inside the container.
    const std::string variants[] = {
        start + c.content + tail,
        // The rest of the document broken after the container (positions carried over it).
        start + c.content + "</sheetData>\n <after\xc3\xa9><</after></w>",
        // The document ending inside the container.
        start + c.content,
    };
    for (const std::string& xml : variants) {
      std::string expectedError;
      std::vector<std::string> expected;
      try {
        Document whole = Parse(xml);
        Expected(whole.DocumentElement(), options.streamContainers, expected, "");
      } catch (const EXmlError& e) {
        expectedError = e.what();
      }
      // Only the full document must match the case's wellFormed flag. The other two variants must
      // fail in every case.
      if (&xml == &variants[0]) {
        EXPECT_EQ(expectedError.empty(), c.wellFormed) << c.name << ": " << expectedError;
      }
      if (&xml != &variants[0]) {
        EXPECT_FALSE(expectedError.empty()) << c.name;
      }
      // 11: a piece just longer than the longest container name, which may hold its start.
      for (std::size_t step :
           {xml.size(), std::size_t(1), std::size_t(5), std::size_t(11), std::size_t(64)}) {
        EventRecorder events;
        std::string error;
        try {
          Parser p(options, &events);
          for (std::size_t i = 0; i < xml.size(); i += step) {
            // Half the pieces through the parser's own buffer, as a sheet reader feeds it.
            const std::string_view piece = std::string_view(xml).substr(i, step);
            // Odd-numbered pieces are copied into the space `Buffer(n)` returns and then parsed by
            // `FeedBuffer(n)`. Even-numbered pieces go through `Feed`, so both ways of feeding
            // meet at every boundary.
            if ((i / step) % 2) {
              std::memcpy(p.Buffer(piece.size()), piece.data(), piece.size());
              p.FeedBuffer(piece.size());
            } else {
              p.Feed(piece);
            }
          }
          p.Finish();
        } catch (const EXmlError& e) {
          error = e.what();
        }
        // The message, position included, must match the whole-document parse exactly. When both
        // are empty, the document was read without error.
        EXPECT_EQ(error, expectedError) << c.name << ", chunk " << step;
        // Events are compared only for documents that parse. When there is an error, how many
        // events came before it is not checked.
        if (expectedError.empty()) {
          EXPECT_EQ(events.events, expected) << c.name << ", chunk " << step;
        }
      }
    }
  }
}
