// Random bytes through the whole-tree parse and the streaming parse: neither may crash, and
// both must agree on whether the text is well-formed.
#include "platform/xml/DomAccess.h"
#include "platform/xml/Parser.h"
#include "platform/xml/XmlError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

std::size_t Walk(const Node* n) {
  std::size_t total = 0;
  for (const Node* c = n->FirstChild(); c; c = c->NextSibling())
    total += 1 + c->Value().size() + GetAttrValue(c, "r").size() + Walk(c);
  return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  bool wholeOk = true;
  try {
    Document d = Parse(text);
    Walk(d.Root());
    if (d.DocumentElement()) d.DocumentElement()->TextContent();
  } catch (const EXmlError&) {
    wholeOk = false;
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
  return 0;
}
