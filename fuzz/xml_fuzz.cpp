// Random bytes through the whole-tree parse and the streaming parse: neither may crash, and
// both must agree on whether the text is well-formed. Read as events, a container's content
// must give what the whole tree holds, and an error the same text and position.
#include "platform/xml/DomAccess.h"
#include "platform/xml/Parser.h"
#include "platform/xml/XmlError.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

using namespace platform::xml;

namespace {

struct Walker : StreamHandler {
  std::size_t seen = 0;
  void OnContainerStart(const Node& c) override { seen += c.Attributes().size(); }
  void OnItem(const Node& c, const Node& item, std::size_t) override {
    seen += item.TextContent().size() + GetNodeValue(&item).size() + GetAttrValue(&c, "r").size();
  }
};

// A container's content as text, from events or from the tree: the two must be equal.
struct Events : StreamHandler, EventHandler {
  std::string text;
  EventHandler* EventsFor(const Node& c) override {
    text += "{" + std::string(c.Name());
    return this;
  }
  void OnItem(const Node&, const Node&, std::size_t) override {}
  void OnContainerEnd(const Node&) override { text += "}"; }
  void OnStartElement(const char* name, const char* const* atts) override {
    text += "<" + std::string(name);
    for (; *atts; atts += 2)
      text.append(" ").append(atts[0]).append("=").append(atts[1]);
    text += ">";
  }
  void OnEndElement() override { text += "</>"; }
  void OnLeaf(NodeType type, std::string_view value) override {
    text.append(1, "?TDC"[static_cast<int>(type) - 1]).append("[").append(value) += "]";
  }
};

void Content(const Node* n, std::string& out) {
  if (!n->IsElement()) {
    out.append(1, "?TDC"[static_cast<int>(n->Type()) - 1]).append("[").append(n->Value()) += "]";
    return;
  }
  out += "<" + std::string(n->Name());
  for (const auto& a : n->Attributes())
    out.append(" ").append(a.name).append("=").append(a.value);
  out += ">";
  for (const Node* c = n->FirstChild(); c; c = c->NextSibling())
    Content(c, out);
  out += "</>";
}

// The containers of a whole tree as Events records them (the first named one met outside
// another container; inside one nothing else is a container).
void Containers(const Node* n, std::string& out) {
  for (const Node* c = n->FirstChild(); c; c = c->NextSibling()) {
    if (!c->IsElement()) continue;
    if (c->Name() == "sheetData") {
      out += "{sheetData";
      for (const Node* k = c->FirstChild(); k; k = k->NextSibling())
        Content(k, out);
      out += "}";
    } else {
      Containers(c, out);
    }
  }
}

std::size_t Walk(const Node* n) {
  std::size_t total = 0;
  for (const Node* c = n->FirstChild(); c; c = c->NextSibling())
    total += 1 + c->Value().size() + GetAttrValue(c, "r").size() + Walk(c);
  return total;
}

// Expat's message for the text given to it one byte at a time ("" when it is well-formed).
std::string ByteByByteError(std::string_view text) {
  try {
    Parser p;
    for (char c : text)
      p.Feed(std::string_view(&c, 1));
    p.Finish();
  } catch (const EXmlError& e) {
    return e.what();
  }
  return "";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  bool wholeOk = true;
  std::string wholeError, wholeContent;
  try {
    Document d = Parse(text);
    Containers(d.Root(), wholeContent);
    Walk(d.Root());
    if (d.DocumentElement()) d.DocumentElement()->TextContent();
  } catch (const EXmlError& e) {
    wholeOk = false;
    wholeError = e.what();
  }

  bool streamOk = true;
  try {
    ParseOptions options;
    options.streamContainers = {"a", "sheetData", "x:b"};
    Walker w;
    Parser p(options, &w);
    std::size_t cut = size ? data[0] % (size + 1) : 0;
    p.Feed(text.substr(0, cut));
    p.Feed(text.substr(cut));
    Document d = p.Finish();
    Walk(d.Root());
  } catch (const EXmlError&) {
    streamOk = false;
  }
  if (wholeOk != streamOk) std::abort();

  std::string eventsError;
  Events events;
  try {
    ParseOptions options;
    options.streamContainers = {"sheetData"};
    Parser p(options, &events);
    // In pieces as a sheet reader gives them, the first cut anywhere.
    std::size_t at = size > 1 ? data[1] % size : 0;
    p.Feed(text.substr(0, at));
    while (at < size) {
      const std::size_t n = std::min<std::size_t>(size - at, 1 + (data[at] % 64));
      std::memcpy(p.Buffer(n), text.data() + at, n);
      p.FeedBuffer(n);
      at += n;
    }
    p.Finish();
  } catch (const EXmlError& e) {
    eventsError = e.what();
  }
  // Expat's own message for a broken text may depend on where the text is cut (a name at the
  // end of a piece after the document element is junk, the whole name before an '=' an invalid
  // token): the message must be expat's wherever expat gives one message for the text, and an
  // error wherever the whole text has one.
  if (eventsError.empty() != wholeError.empty()) std::abort();
  if (eventsError != wholeError && ByteByByteError(text) == wholeError) std::abort();
  if (wholeOk && events.text != wholeContent) std::abort();
  return 0;
}
