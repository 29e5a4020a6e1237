// Random bytes as a zip package: open it, extract every entry whole and in pieces, under
// small budgets. Nothing may crash or read outside the buffer; errors are EZipError.
#include "platform/zip/Archive.h"
#include "platform/zip/UnzipToStream.h"
#include "platform/zip/ZipError.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace platform::zip;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view package(reinterpret_cast<const char*>(data), size);
  ZipLimits limits;
  limits.maxEntryBytes = 1 << 20;
  limits.maxArchiveBytes = 4 << 20;
  limits.ratioCheckAfter = 64 << 10;
  limits.maxRatio = 200;
  try {
    Archive archive(package, limits);
    for (std::size_t i = 0; i < archive.EntryCount() && i < 64; ++i) {
      std::string out;
      try {
        archive.ExtractAt(i, out);
      } catch (const EZipError&) {
      }
      try {
        auto reader = archive.OpenAt(i);
        char piece[1000];
        while (reader->Read(piece, sizeof piece) != 0) {
        }
      } catch (const EZipError&) {
      }
    }
    std::string out;
    if (archive.EntryCount()) UnzipToStream(package, archive.EntryName(0), out, limits);
  } catch (const EZipError&) {
  }
  return 0;
}
