#pragma once
// The common base of the XML-based spreadsheet readers, and the small helpers they share.
#include <string>
#include <string_view>

#include "platform/xml/Document.h"
#include "platform/xml/DomAccess.h"
#include "platform/zip/Archive.h"
#include "spreadsheet/SpreadReader.h"

class TStream;

namespace platform::xml {
class Parser;
}
namespace platform::zip {
class EntryReader;
}

class TsReadObserver;

// Feed a parser everything left in a stream, or in a package entry, one piece at a time, so
// that the text is never held whole. An observer is asked before each piece whether the read is
// still wanted (TsReadObserver::StillWanted).
void FeedXML(platform::xml::Parser& parser, TStream& stream, TsReadObserver* observer = nullptr);
void FeedXML(platform::xml::Parser& parser, platform::zip::EntryReader& entry, std::size_t pieceSize = 65536,
             TsReadObserver* observer = nullptr);

class TsSpreadXMLReader : public TsCustomSpreadReader {
public:
  using TsCustomSpreadReader::TsCustomSpreadReader;
  // Budgets of the zip package the zip-based formats read. maxEntryBytes bounds each part that
  // is held whole, and also what a streamed part keeps outside the rows it hands on.
  platform::zip::ZipLimits PackageLimits;
  // Parses the stream from its current position to its end into a new document, white space
  // kept. Text that is not well-formed raises platform::xml::EXmlError.
  static void ReadXMLStream(platform::xml::Document& doc, TStream& stream,
                            TsReadObserver* observer = nullptr);
};

// Code of a protection hash algorithm name: 2 MD2, 3 MD4, 4 MD5, 5 RIPEMD-128, 6 RIPEMD-160,
// 7 SHA-1, 8 SHA-256, 9 SHA-384, 10 SHA-512, 11 WHIRLPOOL (exact names); otherwise 7 for a name
// containing "sha1", 8 for one containing "sha256", else 0. Code 1 is the legacy password hash.
int StrToAlgorithm(std::string_view name);
