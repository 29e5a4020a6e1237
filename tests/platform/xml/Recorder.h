#pragma once
// A stream handler that records what it is told (containers, each item's tree), so that tests
// compare whole streamed readings at once.
#include "platform/xml/Parser.h"
#include "tests/platform/xml/Dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xmltest {

using platform::xml::Node;
using platform::xml::StreamHandler;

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

} // namespace xmltest
