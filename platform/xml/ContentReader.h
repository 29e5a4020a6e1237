#pragma once
// Reads the content of a streamed container without expat, one top-level item at a time, for
// the shape that large machine-written parts have (rows of cells): elements with attributes,
// text with the predefined entities and character references, CDATA sections and comments, in
// UTF-8. Expat's callbacks cost more than the rest of reading such a cell; this reader costs a
// fraction of them.
//
// It reads only text that is well-formed XML, and reads it as expat does (attribute values
// normalised, references resolved, the same texts as leaves). What it does not read (a
// processing instruction, a carriage return, an entity other than the predefined ones, a name
// outside ASCII, a rare character, and everything that is not well-formed) it reports as
// unsupported without having handed on anything of that item; the parser then gives the text
// from that item on to expat, which reads it or raises its own error.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/Node.h"

namespace platform::xml {

class EventHandler;

class ContentReader {
public:
  enum class Result {
    Item,        // an item was read; its events wait for Dispatch
    End,         // the text begins with the container's end tag
    More,        // the item does not end within the text given
    Unsupported, // see above
  };
  // Reads the item that begins at begin; *next is set to the byte after it. depthLeft is how
  // many levels of elements the item may nest, maxText the longest text it may hold.
  Result Read(const char* begin, const char* end, std::string_view container, unsigned depthLeft,
              std::size_t maxText, const char** next);
  // Hands the events of the item read last to the handler, in document order. The texts stay
  // valid until the next Read, and the bytes read must not change before.
  void Dispatch(EventHandler& handler);

private:
  enum class Kind : std::uint8_t { Start, End, Text, CData, Comment };
  struct Event {
    Kind kind;
    bool own = false;         // text lies in scratch_, not in the input
    const char* at = nullptr; // input text
    std::uint32_t off = 0;    // scratch_ offset: element name, or text
    std::uint32_t attrs = 0;  // first entry of attrs_ (a start tag)
    std::size_t size = 0;     // text length
  };
  enum Status { kOk, kMore, kBad };
  // More attributes in one tag are left to expat.
  static constexpr int kMostAttributes = 32;

  Status Element(const char*& p, const char* end, unsigned depthLeft, std::size_t maxText);
  Status StartTag(const char*& p, const char* end, bool& empty);
  Status Text(const char*& p, const char* end, std::size_t maxText);
  Status Special(const char*& p, const char* end, std::size_t maxText);
  Status AttributeValue(const char*& p, const char* end);

  std::vector<Event> events_;
  std::uint32_t Offset() const { return static_cast<std::uint32_t>(w_ - scratch_.get()); }
  // Writes the name in [from, to) and its NUL.
  void Copy(const char* from, const char* to) {
    while (from < to)
      *w_++ = *from++;
    *w_++ = '\0';
  }

  std::unique_ptr<char[]> scratch_; // names and values (NUL-terminated) and resolved texts
  std::size_t scratchSize_ = 0;
  char* w_ = nullptr; // where scratch_ is written next
  // Attribute names and values of the start tags in scratch_, each tag's ending with a null
  // pointer: handed on as they are (scratch_ does not move while an item is read).
  std::vector<const char*> attrs_;
  std::vector<std::string_view> open_; // names of the open elements
};

} // namespace platform::xml
