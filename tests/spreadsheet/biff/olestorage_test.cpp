/*
 * Checks the compound-file reader that copies one named stream out of a document. Documents come
 * from the CompoundFile helper, which also fills a CfbLayout with the offsets of its header, FAT,
 * DIFAT and directory so tests can patch exact bytes. The tests read streams of every size back
 * whole, then damage fields or make chains loop and expect an EBIFFReader message. StreamExists is
 * checked to answer false on damaged input, not to raise.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/Stream.h"
#include "spreadsheet/biff/BIFFError.h"
#include "spreadsheet/biff/OLEStorage.h"
#include "tests/support/CompoundFile.h"

using testsupport::CfbLayout;
using testsupport::CompoundFile;
using testsupport::Put16;
using testsupport::Put32;

namespace {

// Bytes depend on the seed so two streams differ; i * 131 alone repeats every 256 bytes, making
// all 512-byte sectors equal, and the i / 509 term shifts them apart so a misplaced sector shows
// as a mismatch.
std::string Pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>((i * 131 + seed * 7 + i / 509) & 0xFF);
  return s;
}

std::string ReadVia(const std::string& doc, const std::string& name) {
  TMemoryStream source(doc);
  TMemoryStream dest;
  TOLEStorage::ReadOLEStream(source, dest, name);
  return dest.Bytes();
}

// Only EBIFFReader is caught; any other exception leaves the test, and a successful read gives
// "(no error)".
std::string ErrorOf(const std::string& doc, const std::string& name = "Workbook") {
  try {
    ReadVia(doc, name);
  } catch (const EBIFFReader& e) {
    return e.what();
  }
  return "(no error)";
}

} // namespace

TEST(OLEStorage, ReadsRegularAndMiniStreamsExactly) {
  // big is above the 4096-byte mini stream cutoff and so takes regular sectors; small and tiny lie
  // below it and go to the mini stream.
  const std::string big = Pattern(70000, 1), small = Pattern(1000, 2), tiny = "x";
  for (uint16_t shift : {9, 12}) {
    CfbLayout lay;
    std::string doc =
        CompoundFile({{"Book", small}, {"Workbook", big}, {"T", tiny}, {"Empty", ""}}, shift, &lay);
    if (shift == 12) {
      EXPECT_EQ(lay.SectorBase, 4096u);
    } // sector 0 lies after a padded header
    EXPECT_EQ(ReadVia(doc, "Workbook"), big) << shift;
    EXPECT_EQ(ReadVia(doc, "Book"), small) << shift;
    EXPECT_EQ(ReadVia(doc, "T"), tiny) << shift;
    EXPECT_EQ(ReadVia(doc, "Empty"), "") << shift;
    TMemoryStream source(doc);
    // A nonzero start position shows that StreamExists restores it.
    source.SetPosition(17);
    EXPECT_TRUE(TOLEStorage::StreamExists(source, "Workbook"));
    EXPECT_TRUE(TOLEStorage::StreamExists(source, "Book"));
    EXPECT_FALSE(TOLEStorage::StreamExists(source, "Missing"));
    EXPECT_EQ(source.GetPosition(), 17); // the check leaves the position as it was
  }
}

TEST(OLEStorage, ReadsAFatListedThroughDifatSectors) {
  // More than 109 FAT sectors of 128 entries: a stream of about 7.2 MB.
  const std::string big = Pattern(109u * 128u * 512u + 300000u, 3);
  CfbLayout lay;
  // The header lists at most 109 FAT sectors, each mapping 128 sectors of 512 bytes; the extra
  // 300000 bytes need more FAT sectors, which must be listed in a DIFAT sector.
  std::string doc = CompoundFile({{"Workbook", big}}, 9, &lay);
  ASSERT_FALSE(lay.DifatOffsets.empty());
  EXPECT_EQ(ReadVia(doc, "Workbook"), big);
}

TEST(OLEStorage, NamesCaseAndDirectoryEnd) {
  std::string doc = CompoundFile({{"workbook", Pattern(5000, 4)}});
  TOLEStorage storage(doc);
  // The format check compares exactly; opening a stream ignores the case of ASCII letters.
  EXPECT_FALSE(storage.FileExists("/Workbook"));
  EXPECT_TRUE(storage.FileExists("/workbook"));
  EXPECT_EQ(storage.ReadStream("Workbook"), Pattern(5000, 4));

  // An entry without a name ends the directory: what follows it is not found.
  CfbLayout lay;
  std::string three = CompoundFile({{"A", "a"}, {"B", "b"}, {"Workbook", "w"}}, 9, &lay);
  // A zero name length (offset 64 of a directory entry) makes that entry nameless.
  Put16(three, lay.EntryOffset(2) + 64, 0);
  EXPECT_EQ(ErrorOf(three), "Unable to open /Workbook");
}

TEST(OLEStorage, NotACompoundDocument) {
  std::string doc = CompoundFile({{"Workbook", "abc"}});
  // A header shorter than 512 bytes, a wrong first signature byte and empty input.
  for (std::string bad : {doc.substr(0, 511), std::string("\xD1") + doc.substr(1), std::string()}) {
    TMemoryStream source(bad);
    EXPECT_FALSE(TOLEStorage::StreamExists(source, "Workbook"));
    EXPECT_EQ(ErrorOf(bad), "Unable to open /Workbook");
  }
}

TEST(OLEStorage, HostileContainersFailFastWithTheReaderError) {
  const std::string big = Pattern(20000, 5);
  CfbLayout lay;
  const std::string good = CompoundFile({{"Workbook", big}, {"Small", "tiny text"}}, 9, &lay);
  // The first sector of the Workbook stream; FAT entries are patched relative to it.
  const uint32_t start = lay.StreamStart[0];
  struct Case {
    const char* what;
    void (*damage)(std::string&, const CfbLayout&, uint32_t);
    const char* message; // a part of the expected message
  } cases[] = {
      {"major version 5", [](std::string& d, const CfbLayout&, uint32_t) { Put16(d, 26, 5); },
       "OLE file version 5 not supported."},
      {"sector shift 31", [](std::string& d, const CfbLayout&, uint32_t) { Put16(d, 30, 31); },
       "sector shift 31 is not supported"},
      {"sector shift 7", [](std::string& d, const CfbLayout&, uint32_t) { Put16(d, 30, 7); },
       "sector shift 7 is not supported"},
      {"mini sector shift 7", [](std::string& d, const CfbLayout&, uint32_t) { Put16(d, 32, 7); },
       "mini sector shift 7 is not supported"},
      {"cutoff 0xFFFFFFFF", [](std::string& d, const CfbLayout&, uint32_t) { Put32(d, 56, 0xFFFFFFFF); },
       "mini stream cutoff 4294967295 is not supported"},
      {"stream of 4 GiB",
       [](std::string& d, const CfbLayout& l, uint32_t) { Put32(d, l.EntryOffset(1) + 120, 0xFFFFFFFF); },
       "more than the document holds"},
      {"FAT cycle",
       [](std::string& d, const CfbLayout& l, uint32_t s) {
         // 20000 bytes take 40 sectors of 512, so sector s + 30 lies inside the chain when it is
         // laid out in order.
         Put32(d, l.FatOffsets[0] + 4 * (s + 30), s); // sector 31 of the stream leads back to its first
       },
       "loops"},
      {"free sector inside a chain",
       [](std::string& d, const CfbLayout& l, uint32_t s) {
         // 0xFFFFFFFF marks a free sector and 0xFFFFFFFE the end of a chain; ending at s + 3
         // leaves 2048 of 20000 bytes.
         Put32(d, l.FatOffsets[0] + 4 * (s + 3), 0xFFFFFFFF);
       },
       "Damaged stream"},
      {"chain ends early",
       [](std::string& d, const CfbLayout& l, uint32_t s) {
         Put32(d, l.FatOffsets[0] + 4 * (s + 3), 0xFFFFFFFE);
       },
       "Stream read error"},
      {"sector beyond the end",
       [](std::string& d, const CfbLayout& l, uint32_t) { Put32(d, l.EntryOffset(1) + 116, 100000); },
       "Stream read error"},
      {"FAT sector beyond the end",
       [](std::string& d, const CfbLayout&, uint32_t) { Put32(d, 76, 0x7FFFFFFF); }, "Stream read error"},
      {"directory cycle",
       [](std::string& d, const CfbLayout& l, uint32_t) {
         // Sector n starts at 512 + 512 * n, so this is the directory's sector number; its FAT
         // entry pointing to itself makes the directory chain loop.
         uint32_t dir = static_cast<uint32_t>((l.DirOffset - 512) / 512);
         Put32(d, l.FatOffsets[0] + 4 * dir, dir);
       },
       "loops"},
      {"sibling cycle",
       [](std::string& d, const CfbLayout& l, uint32_t) {
         Put16(d, l.EntryOffset(1), 'X');    // the stream is not found by name ...
         Put32(d, l.EntryOffset(2) + 72, 1); // ... and the siblings point at each other
         Put32(d, l.EntryOffset(2) + 68, 2);
       },
       "Unable to open /Workbook"},
      {"truncated document", [](std::string& d, const CfbLayout&, uint32_t) { d.resize(d.size() - 3000); },
       "Stream read error"},
  };
  for (const Case& c : cases) {
    std::string doc = good;
    c.damage(doc, lay, start);
    std::string message = ErrorOf(doc);
    EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    TMemoryStream source(doc);
    EXPECT_FALSE(TOLEStorage::StreamExists(source, "Missing")) << c.what; // answers, never raises
  }
}

TEST(OLEStorage, DifatAndMiniChainCycles) {
  CfbLayout lay;
  std::string doc = CompoundFile({{"Workbook", Pattern(109u * 128u * 512u + 70000u, 6)}}, 9, &lay);
  ASSERT_FALSE(lay.DifatOffsets.empty());
  // The last entry of the DIFAT sector names the next DIFAT sector: itself.
  Put32(doc, lay.DifatOffsets[0] + 508, static_cast<uint32_t>((lay.DifatOffsets[0] - 512) / 512));
  EXPECT_NE(ErrorOf(doc).find("loops"), std::string::npos) << ErrorOf(doc);

  // A small stream whose mini sectors lead back to the first one.
  CfbLayout small;
  std::string doc2 = CompoundFile({{"Workbook", Pattern(300, 7)}}, 9, &small);
  // The MiniFAT is the sector just before the directory in this layout.
  size_t miniFat = small.DirOffset - 512;
  // 300 bytes take five 64-byte mini sectors, numbered from 0 in this layout; sending sector 3
  // back to 0 closes a loop.
  Put32(doc2, miniFat + 4 * 3, 0);
  EXPECT_NE(ErrorOf(doc2).find("loops"), std::string::npos) << ErrorOf(doc2);
  // A mini chain that ends early reads as an empty stream.
  std::string doc3 = CompoundFile({{"Workbook", Pattern(300, 7)}}, 9, &small);
  // Stopping at mini sector 2 leaves 192 of 300 bytes, which reads as an empty stream, not an
  // error.
  Put32(doc3, miniFat + 4 * 2, 0xFFFFFFFE);
  EXPECT_EQ(ReadVia(doc3, "Workbook"), "");
}
