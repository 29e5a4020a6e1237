/*
 * Exercises the HTML text helpers: the named-entity table, entity decoding, white-space cleanup
 * and parsing tag attributes into TsHTMLAttrList. The table test checks its size, that no name
 * repeats, and its sort order. The decoding cases show which references are replaced, which become
 * U+FFFD and which stay as written. The attribute cases show how names, values and CSS style
 * declarations end up in one flat list.
 */
#include <gtest/gtest.h>

#include <set>

#include "spreadsheet/HTMLUtils.h"

namespace {

TEST(HTMLText, EntityTableShape) {
  const auto& t = HTMLEntityTable();
  ASSERT_EQ(t.size(), 251u);
  std::set<std::string> names;
  for (const auto& e : t)
    names.insert(e.Name);
  EXPECT_EQ(names.size(), 251u);
  EXPECT_EQ(names.count("Aacute"), 0u);
  EXPECT_STREQ(t.front().Name, "Acirc");
  EXPECT_STREQ(t.back().Name, "zwnj");
  // Alphabetical without regard to case, upper case first where two names differ only in case.
  for (size_t i = 1; i < t.size(); ++i) {
    std::string a = t[i - 1].Name, b = t[i].Name, la = a, lb = b;
    for (auto& c : la)
      c = static_cast<char>(std::tolower(c));
    for (auto& c : lb)
      c = static_cast<char>(std::tolower(c));
    EXPECT_TRUE(la < lb || (la == lb && a < b)) << a << " " << b;
  }
}

TEST(HTMLText, DecodesNamedAndEveryNumericReference) {
  // Numeric references take decimal or x/X hex, with leading zeros allowed. Zero, a surrogate,
  // anything above U+10FFFF and a number too big for any integer each become U+FFFD. A reference
  // without its semicolon or with a bad digit stays literal. Names match case-sensitively, so
  // &AMP; is kept, and zwj and rlm decode to nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"a&amp;b", "a&b"},
      {"R&D", "R&D"},
      {"&#38;", "&"},
      {"&#x26;", "&"},
      {"&#65;", "A"},
      {"&#038;", "&"},
      {"&#x2c;", ","},
      {"&#X26;", "&"},
      {"P&#345;&#237;li&#353;", "P\u0159\u00edli\u0161"},
      {"&#x159;&#X159;&#x0159;", "\u0159\u0159\u0159"},
      {"&#128578;&#x1F642;", "\U0001F642\U0001F642"},
      {"&#0;&#xD800;&#x110000;&#1114111;", "\uFFFD\uFFFD\uFFFD\U0010FFFF"},
      {"&#;&#x;&#12a;&#x12g;&#65", "&#;&#x;&#12a;&#x12g;&#65"},
      {"&euro;5", "\xE2\x82\xAC"
                  "5"},
      {"&nbsp;", " "},
      {"&AMP;", "&AMP;"},
      {"&amp", "&amp"},
      {"&", "&"},
      {"&&lt;&gt;", "&<>"},
      {"&apos;&quot;&#39;", "'\"'"},
      {"a&zwj;b&rlm;", "ab"},
      {"&lang;&rang;", "\xE2\x9F\xA8\xE2\x9F\xA9"},
      {"&sup1;&sup;", "\xC2\xB9\xE2\x8A\x83"},
      {"&#8364;&#x20AC;", "\xE2\x82\xAC\xE2\x82\xAC"},
      {"&#99999999999999999999;", "\uFFFD"},
  };
  for (auto [in, out] : cases)
    EXPECT_EQ(DecodeHTMLEntities(in), out) << in;
  TsHTMLEntity e;
  // The semicolon is required and anything after it is ignored; without it the lookup fails.
  ASSERT_TRUE(FindHTMLEntity("szlig;x", e));
  EXPECT_EQ(e.Code, 223);
  EXPECT_FALSE(FindHTMLEntity("szlig", e));
}

// Spaces collapse before entities are decoded. So a&nbsp; &nbsp;b keeps three spaces, because only
// the plain space between the entities exists when collapsing runs.
TEST(HTMLText, CleansWhiteSpace) {
  const std::pair<const char*, const char*> cases[] = {{"  A\t\n", " A "},
                                                       {"A   B", "A B"},
                                                       {"A\t\tB", "A\t\tB"},
                                                       {"\n\tA", "A"},
                                                       {"   ", " "},
                                                       {"\r\n\t", ""},
                                                       {"", ""},
                                                       {"a&nbsp; &nbsp;b", "a   b"},
                                                       {"x &amp;  y", "x & y"},
                                                       {"A\n", "A "}};
  for (auto [in, out] : cases)
    EXPECT_EQ(CleanHTMLString(in), out) << in;
}

TEST(HTMLText, ParsesTagAttributesAndStyle) {
  TsHTMLAttrList list;
  // A valueless attribute's name runs into the next name, giving nowrapcolspan with value 2.
  list.Parse("<td nowrap colspan=2>");
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetItem(0).Name, "nowrapcolspan");
  EXPECT_EQ(list.GetItem(0).Value, "2");

  // Names are lower-cased, while values keep their case and lose their quotes. The style attribute
  // stays as an item, and its declarations follow it, trimmed with lower-case names. The
  // declaration x, having no colon, is dropped.
  list.Parse("<FONT Color=\"#FF0000\" SIZE=+1 style=\"font-family: 'Courier New'; Font-Size:12pt ;x\">");
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list.GetItem(0).Name, "color");
  EXPECT_EQ(list.GetItem(0).Value, "#FF0000");
  EXPECT_EQ(list.GetItem(1).Name, "size");
  EXPECT_EQ(list.GetItem(1).Value, "+1");
  // IndexOfName ignores case.
  EXPECT_EQ(list.IndexOfName("STYLE"), 2);
  EXPECT_EQ(list.GetItem(3).Name, "font-family");
  EXPECT_EQ(list.GetItem(3).Value, "Courier New");
  EXPECT_EQ(list.GetItem(4).Name, "font-size");
  EXPECT_EQ(list.GetItem(4).Value, "12pt");
  EXPECT_EQ(list.IndexOfName("face"), -1);

  // A second parse starts from an empty list; an unterminated quote ends at the text's end.
  list.Parse("<a href=\"x");
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetItem(0).Value, "x");
  list.Parse("<br>");
  EXPECT_EQ(list.Count(), 0);

  // Attribute values are decoded, before the style declarations are split.
  list.Parse("<a href=\"?a=1&amp;b=2\" title=x&#x26;y style=\"font-family:A&amp;B\">");
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.GetItem(0).Value, "?a=1&b=2");
  EXPECT_EQ(list.GetItem(1).Value, "x&y");
  EXPECT_EQ(list.GetItem(3).Value, "A&B");
  try {
    // Text that does not start with < is refused with this message.
    list.Parse("td>");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "[THTMLAttrList.Parse] HTML tags expected.");
  }
}

} // namespace
