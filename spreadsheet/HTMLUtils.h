#pragma once
// Small pieces of HTML: the attributes of one start tag (inline style declarations included) and
// the named character references with the two text cleaners built on them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TsHTMLAttr {
public:
  TsHTMLAttr(std::string name, std::string value) : Name(std::move(name)), Value(std::move(value)) {}
  std::string Name; // lower case
  std::string Value;
};

class TsHTMLAttrList {
public:
  // Empties the list and fills it from one start tag ("<" up to ">"): the tag's attributes first,
  // then the declarations of its style attribute. Raises when the text does not begin with "<".
  void Parse(const std::string& tagText);
  int IndexOfName(const std::string& name) const;
  TsHTMLAttr& GetItem(int index) { return *Items.at(static_cast<size_t>(index)); }
  const TsHTMLAttr& GetItem(int index) const { return *Items.at(static_cast<size_t>(index)); }
  int Count() const { return static_cast<int>(Items.size()); }
  void Clear() { Items.clear(); }
  void Add(std::string name, std::string value);

private:
  std::vector<std::unique_ptr<TsHTMLAttr>> Items;
};

struct TsHTMLEntity {
  const char* Name; // case-sensitive
  const char* Text; // UTF-8
  uint16_t Code;
};

// The table of named references, in its fixed order.
const std::vector<TsHTMLEntity>& HTMLEntityTable();

// Whether text (what follows an ampersand) begins with a reference to a table entry ("amp;",
// "#38;", "#x26;"); the entry is returned in entity.
bool FindHTMLEntity(const std::string& text, TsHTMLEntity& entity);
// Same, on the text from position pos on; length receives the length of the reference
// without the ampersand.
bool FindHTMLEntity(const std::string& text, size_t pos, TsHTMLEntity& entity, size_t& length);

std::string DecodeHTMLEntities(const std::string& text);
// References decoded, runs of spaces collapsed, surrounding white space reduced to one space.
std::string CleanHTMLString(const std::string& text);
