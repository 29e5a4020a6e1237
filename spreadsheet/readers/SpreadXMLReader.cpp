/*
 * Feeds XML text to a parser in pieces, from a stream or a zip entry, checking the read observer
 * before each piece. Also maps protection hash algorithm names to numeric codes.
 */
#include "spreadsheet/readers/SpreadXMLReader.h"

#include "platform/rtl/Stream.h"
#include "platform/xml/Parser.h"
#include "platform/zip/Archive.h"
#include "spreadsheet/ReadObserver.h"

void FeedXML(platform::xml::Parser& parser, TStream& stream, TsReadObserver* observer) {
  // A fixed 64 KiB stack buffer; a read that returns zero or less ends the feed.
  char buffer[65536];
  for (;;) {
    TsCheckStillWanted(observer);
    int64_t n = stream.Read(buffer, sizeof buffer);
    if (n <= 0) break;
    parser.Feed(std::string_view(buffer, static_cast<size_t>(n)));
  }
}

void FeedXML(platform::xml::Parser& parser, platform::zip::EntryReader& entry, std::size_t pieceSize,
             TsReadObserver* observer) {
  // Allocated once and reused for every piece.
  std::string piece(pieceSize, '\0');
  for (;;) {
    TsCheckStillWanted(observer);
    const std::size_t n = entry.Read(piece.data(), piece.size());
    if (n == 0) break;
    parser.Feed(std::string_view(piece.data(), n));
  }
}

void TsSpreadXMLReader::ReadXMLStream(platform::xml::Document& doc, TStream& stream,
                                      TsReadObserver* observer) {
  platform::xml::Parser parser;
  FeedXML(parser, stream, observer);
  doc = parser.Finish();
}

int StrToAlgorithm(std::string_view name) {
  static constexpr std::string_view names[] = {"MD2",   "MD4",     "MD5",     "RIPEMD-128", "RIPEMD-160",
                                               "SHA-1", "SHA-256", "SHA-384", "SHA-512",    "WHIRLPOOL"};
  for (int i = 0; i < 10; ++i)
    if (name == names[i]) return i + 2;
  // Exact names are tried first. These fallbacks are case-sensitive substring tests, so "sha256"
  // gives 8 but "SHA256" gives 0.
  if (name.find("sha1") != std::string_view::npos) return 7;
  if (name.find("sha256") != std::string_view::npos) return 8;
  return 0;
}
