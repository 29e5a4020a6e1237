#pragma once
// An ordered list of texts. Look-ups (IndexOf) ignore ASCII letter case unless CaseSensitive is
// set; name=value pairs live in TNameValueList, whose names may hold "=". Indexes outside 0..Count()-1 raise
// EListError.
#include <string>
#include <string_view>
#include <vector>

namespace platform::rtl {

class StringList {
public:
  StringList() = default;
  StringList(std::initializer_list<std::string> items) : items_(items) {}

  bool CaseSensitive = false;

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  const std::string& operator[](int index) const { return Get(index); }
  const std::string& Get(int index) const;
  void Put(int index, std::string value);

  int Add(std::string s); // returns the new index
  void AddStrings(const StringList& other);
  void Insert(int index, std::string s); // index may equal Count()
  void Delete(int index);
  void Clear() { items_.clear(); }
  void Exchange(int a, int b);
  void Move(int from, int to);

  int IndexOf(std::string_view s) const; // -1 when absent
  bool Contains(std::string_view s) const { return IndexOf(s) >= 0; }
  // Sorts by CompareText (or byte order when CaseSensitive); stable.
  void Sort();

  // The lines, each ended by LineBreak.
  std::string Text() const;
  // Replaces the content by the lines of S; CR LF, LF and lone CR all end a line. A final line
  // break does not make an extra empty line.
  void SetText(std::string_view s);
  std::string LineBreak = "\n";

  // The lines joined by Sep (no trailing separator).
  std::string Join(std::string_view sep) const;
  // Replaces the content by the pieces of S between each Sep (an empty S gives no items).
  void Split(std::string_view s, std::string_view sep);

  // Reads a text file (an optional UTF-8 byte-order mark is dropped). Raises EInOutError.
  void LoadFromFile(const std::string& fileName);
  // Writes the text atomically (temporary file + rename). Raises EInOutError.
  void SaveToFile(const std::string& fileName) const;

  const std::vector<std::string>& Items() const { return items_; }
  std::vector<std::string>::const_iterator begin() const { return items_.begin(); }
  std::vector<std::string>::const_iterator end() const { return items_.end(); }

  bool operator==(const StringList& o) const { return items_ == o.items_; }

private:
  void CheckIndex(int index) const;
  bool Equal(std::string_view a, std::string_view b) const;
  std::vector<std::string> items_;
};

} // namespace platform::rtl
