/*
 * Tests the zip reader against packages made byte by byte with ziptest::Build, so every header
 * field is under the test's control. It covers lookup by name, reading whole, in pieces and
 * through UnzipToStream, and EZipError for damaged directories and entry data. It also covers the
 * per-entry, per-archive and ratio budgets that stop bombs and entries that understate their size,
 * and shows that an archive opened from its file gives what the same bytes give from memory.
 */
#include "platform/zip/Archive.h"

#include "platform/zip/UnzipToStream.h"
#include "platform/zip/ZipError.h"
#include "tests/platform/zip/ZipBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace platform::zip;
using namespace ziptest;

namespace {

// Appends numbered row markup until there are at least n bytes, then resize cuts the last row
// mid-way, so the result is exactly n bytes and compresses well.
std::string Text(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; s.size() < n; ++i)
    s += "<row r=\"" + std::to_string(i) + "\"><c><v>1</v></c></row>";
  s.resize(n);
  return s;
}

// Returns what() of an EZipError thrown by f, or "no error"; any other exception passes through,
// so tests can compare exact error texts.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EZipError& e) {
    return e.what();
  }
  return "no error";
}

} // namespace

// Two names differ only in case; every spelling of them finds the entry listed first (index 1,
// "first"), never the later "second".
TEST(ZipArchive, FindsEntriesIgnoringCaseFirstMatchWinning) {
  const std::string big = Text(300000);
  const std::string package =
      Build({Stored("[Content_Types].xml", "<Types/>"), Deflated("xl/workbook.xml", "first"),
             Deflated("XL/Workbook.XML", "second"), Deflated("xl/worksheets/sheet1.xml", big),
             Stored("empty.txt", "")});
  Archive a(package);
  ASSERT_EQ(a.EntryCount(), 5u);
  // EntryName gives the name as stored in the directory, not folded to one case.
  EXPECT_EQ(a.EntryName(2), "XL/Workbook.XML");

  // The not-found cases show a name is matched whole, not by prefix, that a backslash is not taken
  // for a slash, and that the empty name finds nothing.
  struct Case {
    const char* asked;
    bool found;
    std::string content;
  } cases[] = {{"xl/Workbook.xml", true, "first"},
               {"XL/WORKBOOK.XML", true, "first"},
               {"[content_types].XML", true, "<Types/>"},
               {"xl/worksheets/SHEET1.xml", true, big},
               {"empty.txt", true, ""},
               {"xl/workbook.xm", false, ""},
               {"xl\\workbook.xml", false, ""},
               {"", false, ""}};
  for (const Case& c : cases) {
    // The prefix shows that Extract appends to the destination, and adds nothing when the entry is
    // absent.
    std::string dest = "kept:";
    EXPECT_EQ(a.Extract(c.asked, dest), c.found) << c.asked;
    EXPECT_EQ(dest, "kept:" + c.content) << c.asked;
    // UnzipToStream works straight from the package bytes and must agree with Archive on every
    // case.
    std::string viaHelper;
    EXPECT_EQ(UnzipToStream(package, c.asked, viaHelper), c.found) << c.asked;
    EXPECT_EQ(viaHelper, c.content) << c.asked;
  }
  // A missing name gives a null reader rather than an error.
  EXPECT_EQ(a.Open("missing.xml"), nullptr);
}

// Among thousands of entries every name finds its own entry, and of names that differ only in
// ASCII letter case the one listed first; letters beyond ASCII are compared as they are.
TEST(ZipArchive, FindsEachOfManyEntriesByItsFirstSpelling) {
  std::vector<RawEntry> entries;
  for (int i = 0; i < 3000; ++i)
    entries.push_back(Stored("xl/worksheets/sheet" + std::to_string(i) + ".xml", "s" + std::to_string(i)));
  // Same name as sheet7 in capitals, listed later, so it is found only under index 7, never 3000.
  entries.push_back(Stored("XL/WORKSHEETS/SHEET7.XML", "late copy"));
  // These two UTF-8 names differ only in a non-ASCII capital; such bytes are not folded, so each
  // name finds its own entry (3001 and 3002), while the ASCII letters still fold.
  entries.push_back(Stored("data/\xC3\x89t\xC3\xA9.xml", "upper"));
  entries.push_back(Stored("data/\xC3\xA9t\xC3\xA9.xml", "lower"));
  const std::string package = Build(entries);
  Archive a(package);
  // 3000 sheets plus the late copy and the two UTF-8 names.
  ASSERT_EQ(a.EntryCount(), 3003u);
  struct Case {
    std::string asked;
    std::optional<std::size_t> index;
  } cases[] = {{"xl/worksheets/sheet0.xml", 0},
               {"Xl/WorkSheets/Sheet2999.XML", 2999},
               {"xl/worksheets/SHEET7.xml", 7},
               {"XL/WORKSHEETS/SHEET7.XML", 7},
               {"data/\xC3\x89t\xC3\xA9.xml", 3001},
               {"DATA/\xC3\xA9T\xC3\xA9.XML", 3002},
               {"xl/worksheets/sheet3000.xml", std::nullopt}};
  // Find returns the index as an optional; sheet3000 was never added, so it gives nullopt.
  for (const Case& c : cases)
    EXPECT_EQ(a.Find(c.asked), c.index) << c.asked;
  std::string content;
  ASSERT_TRUE(a.Extract("xl/worksheets/Sheet7.xml", content));
  EXPECT_EQ(content, "s7");
}

TEST(ZipArchive, ReadsAnEntryInPieces) {
  // Neither size divides the other: 244 pieces of 4093 bytes give 998692, so the last Read returns
  // the 1311 bytes left.
  const std::string big = Text(1000003);
  const std::string package = Build({Deflated("sheet.xml", big)});
  Archive a(package);
  auto reader = a.Open("SHEET.xml");
  ASSERT_NE(reader, nullptr);
  std::string got;
  char piece[4093];
  // A Read returning 0 marks the end of the entry and ends the loop.
  while (std::size_t n = reader->Read(piece, sizeof piece))
    got.append(piece, n);
  EXPECT_EQ(got, big);
  // Position counts the bytes delivered so far.
  EXPECT_EQ(reader->Position(), big.size());
  // Once at the end, further reads keep returning 0.
  EXPECT_EQ(reader->Read(piece, sizeof piece), 0u);

  // Limits set to "none" read the same.
  ZipLimits none;
  // The largest value for every limit, so none of them can cut the entry short.
  none.maxEntryBytes = none.maxArchiveBytes = none.maxRatio = UINT64_MAX;
  Archive unlimited(package, none);
  std::string whole;
  EXPECT_TRUE(unlimited.Extract("sheet.xml", whole));
  EXPECT_EQ(whole, big);
}

TEST(ZipArchive, CorruptPackagesAndEntriesRaise) {
  const std::string good = Build({Stored("a.xml", "<a>hello</a>"), Deflated("b.xml", Text(5000))});
  // The sound package opens, so each failure below comes from its own damage.
  ASSERT_NO_THROW(Archive{std::string_view(good)});

  // Packages that cannot be opened at all.
  std::string noEnd = good.substr(0, good.size() - 10);
  std::string badDirectory = good;
  // Breaks the signature of the first central directory record.
  badDirectory[good.find("PK\x01\x02")] = 'X';
  std::string moreEntries = good;
  // The end record is 22 bytes, and its total-entries field sits 10 bytes in, which is 12 bytes
  // from the end of the package.
  moreEntries[good.size() - 12] = 3; // end record says 3 entries, directory holds 2
  for (const std::string& package : {std::string(), std::string("PK\x03\x04 not really"),
                                     std::string(100, 'x'), noEnd, badDirectory, moreEntries})
    EXPECT_THROW(Archive{std::string_view(package)}, EZipError) << package.size();

  // Packages whose directory is fine but whose entry data is not.
  std::string badCrc = good;
  // Changes one stored byte of a.xml; its directory is intact, so the package opens and the damage
  // shows only when the entry is read.
  badCrc[good.find("hello")] = 'j';
  // Method 8 over 200 bytes that are not a valid deflate stream, with crc 0 and a declared size of
  // 5000.
  std::string badDeflate = Build({RawEntry{"b.xml", std::string(200, '\xff'), 8, 0, 5000}});
  RawEntry cut = Deflated("b.xml", Text(5000));
  // Keeps half of the compressed bytes, so the stream ends before its final block.
  cut.stored.resize(cut.stored.size() / 2);
  std::string truncated = Build({cut});
  RawEntry wrongCrc = Deflated("b.xml", Text(5000));
  // Flips the lowest bit of the checksum; the data inflates correctly but no longer matches it.
  wrongCrc.crc ^= 1;
  std::string badDeflatedCrc = Build({wrongCrc});
  RawEntry shortSize = Deflated("b.xml", Text(5000));
  // Declares 100 bytes for an entry that inflates to 5000.
  shortSize.size = 100;
  std::string lyingSize = Build({shortSize});
  std::string unknownMethod = good;
  unknownMethod[8] = 99;                            // method of the first local header and ...
  unknownMethod[good.find("PK\x01\x02") + 10] = 99; // ... of its directory entry
  struct Case {
    const std::string& package;
    const char* entry;
  } cases[] = {{badCrc, "a.xml"},    {badDeflate, "b.xml"},     {unknownMethod, "a.xml"},
               {truncated, "b.xml"}, {badDeflatedCrc, "b.xml"}, {lyingSize, "b.xml"}};
  for (const Case& c : cases) {
    // On every failure the destination keeps its earlier content, even though part of the entry
    // may have inflated before the error.
    std::string out = "x";
    EXPECT_THROW(UnzipToStream(c.package, c.entry, out), EZipError) << c.entry;
    EXPECT_EQ(out, "x");
  }
}

TEST(ZipArchive, BombsAndLyingEntriesStopAtTheBudget) {
  // 1 GiB of zeros in about 1 MB: the default limits stop it by its ratio early on.
  const std::string bomb = Build({ZeroBomb("xl/worksheets/sheet1.xml", 1024)});
  // 1024 MiB of zeros packed into under 2 MiB.
  ASSERT_LT(bomb.size(), 2u << 20);
  std::string out;
  EXPECT_NE(ErrorOf([&] {
              UnzipToStream(bomb, "xl/worksheets/sheet1.xml", out);
            }).find("times its compressed size"),
            std::string::npos);
  // The ratio error arrives before any byte is appended.
  EXPECT_TRUE(out.empty());

  // Without the ratio rule the absolute budget stops it.
  ZipLimits noRatio;
  // A ratio of 2^30 is far above this bomb's (about 1 GiB over 1 MB), so only the byte budget is
  // left to stop it.
  noRatio.maxRatio = 1u << 30;
  // 16 MiB is 16777216 bytes, the figure in the expected message.
  noRatio.maxEntryBytes = 16u << 20;
  Archive a(bomb, noRatio);
  EXPECT_EQ(ErrorOf([&] { a.Extract("xl/worksheets/sheet1.xml", out); }),
            "Zip entry \"xl/worksheets/sheet1.xml\" inflates to more than 16777216 bytes");
  // Streaming stops at the same budget, and stays stopped.
  auto reader = a.Open("xl/worksheets/sheet1.xml");
  std::string piece(1 << 20, '\0');
  std::uint64_t total = 0;
  // Read throws once the inflated bytes pass the budget.
  EXPECT_THROW(
      for (;;) {
        std::size_t n = reader->Read(piece.data(), piece.size());
        if (n == 0) break;
        total += n;
      },
      EZipError);
  // No more than the budget reached the caller before the throw.
  EXPECT_LE(total, 16u << 20);
  // After the error the reader returns 0; it neither resumes nor throws again.
  EXPECT_EQ(reader->Read(piece.data(), piece.size()), 0u);

  // An entry that declares 100 bytes but holds 8 MiB is never trusted for its size.
  RawEntry liar = Deflated("liar.xml", std::string(8u << 20, 'a'));
  // The declared 100 bytes are ignored; the 1 MiB limit is applied to the bytes actually inflated.
  liar.size = 100;
  ZipLimits small;
  small.maxEntryBytes = 1u << 20;
  const std::string lyingPackage = Build({liar});
  Archive lying(lyingPackage, small);
  EXPECT_THROW(lying.Extract("liar.xml", out), EZipError);
  // The failed Extract appended nothing.
  EXPECT_TRUE(out.empty());

  // Entries that each fit but together pass the archive's budget.
  ZipLimits archiveBudget;
  // Each 600000-byte entry fits alone, but after a the archive has 1048576 - 600000 = 448576 bytes
  // left, too few for b.
  archiveBudget.maxArchiveBytes = 1u << 20;
  const std::string twoPackage = Build({Deflated("a", Text(600000)), Deflated("b", Text(600000))});
  Archive two(twoPackage, archiveBudget);
  EXPECT_NO_THROW(two.Extract("a", out));
  EXPECT_NE(ErrorOf([&] { two.Extract("b", out); }).find("Zip archive inflates to more than 1048576 bytes"),
            std::string::npos);
}

TEST(ZipArchive, StreamedEntriesAreBoundedByTheRatioOnly) {
  // A sheet streamed row by row may be larger than any part read whole, and its bytes leave
  // the archive's budget to the parts read whole.
  const std::string sheet = Text(6u << 20);
  // content.xml at 6 MiB is over both the 1 MiB per-entry limit and the 4 MiB archive budget;
  // bomb.xml holds 64 MiB of zeros.
  const std::string package = Build({Deflated("content.xml", sheet), Deflated("styles.xml", Text(600000)),
                                     Deflated("big-styles.xml", Text(2u << 20)), ZeroBomb("bomb.xml", 64)});
  ZipLimits limits;
  limits.maxEntryBytes = 1u << 20;
  limits.maxArchiveBytes = 4u << 20;
  Archive a(package, limits);

  auto drain = [](EntryReader& reader) {
    std::string out, piece(1u << 16, '\0');
    while (std::size_t n = reader.Read(piece.data(), piece.size()))
      out.append(piece.data(), n);
    return out;
  };
  // Streamed use is bounded only by the ratio, so the whole 6 MiB comes through.
  auto streamed = a.Open("content.xml", EntryUse::Streamed);
  ASSERT_NE(streamed, nullptr);
  EXPECT_EQ(drain(*streamed), sheet);
  EXPECT_EQ(streamed->Position(), sheet.size());

  std::string out;
  // 600000 bytes still fit the 4 MiB archive budget after the 6 MiB streamed, showing streamed
  // bytes are not charged to it.
  EXPECT_NO_THROW(a.Extract("styles.xml", out));
  EXPECT_EQ(out.size(), 600000u);
  // Read whole, the same entry and a larger one still meet the per-entry limit.
  EXPECT_EQ(ErrorOf([&] { a.Extract("big-styles.xml", out); }),
            "Zip entry \"big-styles.xml\" inflates to more than 1048576 bytes");
  // The same entry opened with the default use is read whole and meets the per-entry limit.
  EXPECT_NE(ErrorOf([&] {
              auto whole = a.Open("content.xml");
              drain(*whole);
            }).find("inflates to more than 1048576 bytes"),
            std::string::npos);
  // A bomb streams no further than the ratio allows.
  auto bomb = a.Open("bomb.xml", EntryUse::Streamed);
  // The bomb's ratio is exceeded long before 16 MiB have streamed.
  EXPECT_NE(ErrorOf([&] { drain(*bomb); }).find("times its compressed size"), std::string::npos);
  EXPECT_LE(bomb->Position(), std::uint64_t(16) << 20);
}

TEST(ZipArchive, APackageReadFromItsFileReadsAsFromMemory) {
  // Sound and damaged packages: from the file every entry, every error text and every budget
  // is what the same bytes give from memory.
  const std::string good = Build({Stored("a.xml", "<a>hello</a>"), Deflated("b.xml", Text(300000))});
  std::string badCrc = good;
  badCrc[good.find("hello")] = 'j';
  std::string badDirectory = good;
  badDirectory[good.find("PK\x01\x02")] = 'X';
  RawEntry cut = Deflated("b.xml", Text(300000));
  cut.stored.resize(cut.stored.size() / 2);
  // One sound package, then a bad checksum, a broken directory, a cut-off end record, a truncated
  // entry, a bomb, and bytes that are no zip at all.
  const std::string packages[] = {good,
                                  badCrc,
                                  badDirectory,
                                  good.substr(0, good.size() - 10),
                                  Build({cut}),
                                  Build({ZeroBomb("b.xml", 64)}),
                                  std::string(100, 'x')};
  ZipLimits limits;
  limits.maxEntryBytes = 200000; // b.xml read whole passes it
  // Every package is written in turn to this one file, which is removed at the end.
  const std::string path = ::testing::TempDir() + "archive-from-file.zip";
  // Builds a transcript of both entries in both uses: "|name:" followed by the content, "absent",
  // or "error " with the text; a failure to open becomes "open error". Equal transcripts mean
  // equal content and equal error texts.
  auto outcome = [&](const std::function<std::unique_ptr<Archive>()>& open) {
    std::string result;
    try {
      auto archive = open();
      for (const char* name : {"a.xml", "b.xml"}) {
        for (EntryUse use : {EntryUse::Whole, EntryUse::Streamed}) {
          result += std::string("|") + name + ":";
          try {
            auto reader = archive->Open(name, use);
            if (!reader) {
              result += "absent";
              continue;
            }
            std::string piece(4093, '\0');
            while (std::size_t n = reader->Read(piece.data(), piece.size()))
              result.append(piece.data(), n);
          } catch (const EZipError& e) {
            result += std::string("error ") + e.what();
          }
        }
      }
    } catch (const EZipError& e) {
      result += std::string("open error ") + e.what();
    }
    return result;
  };
  for (const std::string& package : packages) {
    {
      // The inner scope closes the stream, so the bytes are on disk before Archive reads the file.
      std::ofstream file(path, std::ios::binary | std::ios::trunc);
      file.write(package.data(), static_cast<std::streamsize>(package.size()));
    }
    const std::string fromMemory =
        outcome([&] { return std::make_unique<Archive>(std::string_view(package), limits); });
    const std::string fromFile = outcome([&] {
      // Archive::File carries the path and the byte count to read from it.
      return std::make_unique<Archive>(Archive::File{path, std::uint64_t(package.size())}, limits);
    });
    EXPECT_EQ(fromFile, fromMemory) << package.size();
    // The sound package streams its large entry whole and stops it read whole at the budget.
    if (&package == &packages[0]) {
      EXPECT_NE(fromFile.find("|b.xml:" + Text(300000)), std::string::npos);
      EXPECT_NE(fromFile.find("inflates to more than 200000 bytes"), std::string::npos);
    } else {
      EXPECT_NE(fromFile.find("error"), std::string::npos) << package.size();
    }
  }
  // A size of 0 fails as "no data" whatever the file holds.
  EXPECT_EQ(ErrorOf([&] { Archive(Archive::File{path, 0}); }), "Corrupt zip archive: no data");
  std::remove(path.c_str());
}
