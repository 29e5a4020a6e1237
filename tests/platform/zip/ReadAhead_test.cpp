#include "platform/zip/ReadAhead.h"

#include "platform/zip/ZipError.h"
#include "tests/platform/zip/ZipBuilder.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform::zip;
using namespace ziptest;

namespace {

// More pieces than the inflater keeps ahead, so that it waits for the reader on the way.
std::string Content() {
  std::string s;
  for (int i = 0; s.size() < 40 * ReadAhead::PieceSize; ++i)
    s += "<table:table-row><table:table-cell office:value=\"" + std::to_string(i) + "\"/></table:table-row>";
  return s;
}

std::string ErrorOf(EntryReader& entry) {
  std::string buffer(1 << 16, '\0');
  try {
    while (entry.Read(buffer.data(), buffer.size()) > 0) {
    }
  } catch (const EZipError& e) {
    return e.what();
  }
  return "no error";
}

} // namespace

// Whatever the sizes asked, the bytes read ahead are the entry's, in order, and end as it does.
TEST(ZipReadAhead, GivesTheEntrysBytesInOrderForAnySizeAsked) {
  const std::string content = Content();
  const std::string package = Build({Deflated("content.xml", content), Stored("empty.xml", "")});
  for (std::size_t size : {std::size_t(1), std::size_t(1000), ReadAhead::PieceSize, std::size_t(1) << 20}) {
    SCOPED_TRACE(size);
    Archive archive(package);
    auto entry = archive.Open("content.xml", EntryUse::Streamed);
    ReadAhead ahead(*entry);
    std::string got, buffer(size, '\0');
    // Single bytes would take long over the whole entry: the first pieces show the same.
    const std::size_t want = size == 1 ? 3 * ReadAhead::PieceSize + 7 : content.size();
    while (got.size() < want) {
      const std::size_t n = ahead.Read(buffer.data(), buffer.size());
      if (n == 0) break;
      got.append(buffer, 0, n);
    }
    EXPECT_EQ(got, content.substr(0, want));
    if (size > 1) {
      EXPECT_EQ(ahead.Read(buffer.data(), buffer.size()), 0u);
    }
  }
  Archive archive(package);
  auto empty = archive.Open("empty.xml", EntryUse::Streamed);
  ReadAhead ahead(*empty);
  EXPECT_TRUE(ahead.Take().empty());
}

// A damaged entry gives the bytes before the damage, then the error the entry itself raises; a
// reader that stops early lets the inflater go.
TEST(ZipReadAhead, RaisesTheEntrysErrorAfterItsBytesAndStopsEarly) {
  const std::string content = Content();
  RawEntry damaged = Deflated("content.xml", content);
  damaged.crc ^= 1;
  const std::string package = Build({damaged});
  std::string want;
  {
    Archive archive(package);
    auto entry = archive.Open("content.xml", EntryUse::Streamed);
    want = ErrorOf(*entry);
  }
  ASSERT_NE(want, "no error");
  {
    Archive archive(package);
    auto entry = archive.Open("content.xml", EntryUse::Streamed);
    ReadAhead ahead(*entry);
    std::string got;
    try {
      for (std::string_view piece = ahead.Take(); !piece.empty(); piece = ahead.Take())
        got += piece;
      ADD_FAILURE() << "no error";
    } catch (const EZipError& e) {
      EXPECT_EQ(e.what(), want);
    }
    EXPECT_EQ(got, content.substr(0, got.size()));
  }
  const std::string whole = Build({Deflated("content.xml", content)});
  Archive archive(whole);
  auto entry = archive.Open("content.xml", EntryUse::Streamed);
  ReadAhead ahead(*entry);
  EXPECT_EQ(ahead.Take(), std::string_view(content).substr(0, ReadAhead::PieceSize));
}
