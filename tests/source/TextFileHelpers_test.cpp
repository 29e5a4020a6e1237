/*
 * Checks the text-file helpers on real files in a fresh scratch folder per test: path splitting,
 * size texts, encoding detection from the first bytes, conversion to and from each encoding, line
 * tails, previews, and whole-file and folder operations.
 */
#include "source/TextFileHelpers.h"

#include "tests/source/TextFileTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace textfile_test;

// Only a dot in the last path part starts an extension, and only the last such dot counts, so a
// dotted folder name is left alone.
TEST(TextFileHelpers, FileNamesArePosixPaths) {
  struct Case {
    const char* Path;
    const char* WithoutExt;
    const char* NameWithoutExt;
  } Cases[] = {
      {"/a.b/report.xlsx", "/a.b/report", "report"},
      {"/a.b/README", "/a.b/README", "README"},
      {"/x/sales.2020.xlsx", "/x/sales.2020", "sales.2020"},
      {"rel/q1.2021.xlsx", "rel/q1.2021", "q1.2021"},
      // A backslash is an ordinary character of a POSIX name.
      {"/in/C:\\in\\prices.xlsx", "/in/C:\\in\\prices", "C:\\in\\prices"},
      {"/dir.v2/noext", "/dir.v2/noext", "noext"},
      {"/d/\xC3\xA9t\xC3\xA9.ods", "/d/\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(RemoveFileExt(C.Path), C.WithoutExt) << C.Path;
    EXPECT_EQ(ExtractFileNameWithoutExt(C.Path), C.NameWithoutExt) << C.Path;
  }
}

// Sizes below 1024 print as bytes, and larger ones are divided by a power of 1024 with three
// decimals: 1536 / 1024 = 1.5 gives "1.500 KB". Gigabytes are padded on the left, and a missing
// file reports a size of -1.
TEST(TextFileHelpers, SizeTexts) {
  EXPECT_EQ(SizeText(1023), "1023 Bytes");
  EXPECT_EQ(SizeText(1536), "1.500 KB");
  EXPECT_EQ(SizeText(1048576 + 524288), "1.500 MB");
  EXPECT_EQ(SizeText(3LL * 1073741824), "   3.000 GB");
  EXPECT_EQ(FileSizeText("/no/such/file"), "-1 Bytes");
  std::string Dir = NewDir();
  Write(Dir + "f", std::string(2048, 'x'));
  EXPECT_EQ(FileSizeText(Dir + "f"), "2.000 KB");
}

// A byte-order mark wins; without one, a zero byte after the first byte of the file means UTF-16LE
// and a zero byte first means UTF-16BE. An empty file, a cut-off mark or plain text counts as
// UTF-8, and a missing file throws.
TEST(TextFileHelpers, EncodingFromFirstBytes) {
  struct Case {
    std::string Bytes;
    const char* Bom;
    const char* Encoding;
  } Cases[] = {
      {"\xFF\xFE", BomUtf16Le, EncodingUtf16Le},
      {"\xFE\xFF", BomUtf16Be, EncodingUtf16Be},
      {"\xEF\xBB\xBFx", BomUtf8, EncodingUtf8},
      {std::string("A\0B\0", 4), BomEmpty, EncodingUtf16Le},
      {std::string("\0A\0B", 4), BomEmpty, EncodingUtf16Be},
      {"", BomEmpty, EncodingUtf8},
      {"\xEF\xBB", BomEmpty, EncodingUtf8},
      {"abcdef", BomEmpty, EncodingUtf8},
  };
  std::string Dir = NewDir();
  int N = 0;
  for (const auto& C : Cases) {
    std::string F = Dir + std::to_string(++N);
    Write(F, C.Bytes);
    EXPECT_EQ(ReadBOMKind(F), C.Bom) << N;
    EXPECT_EQ(DetectEncoding(F), C.Encoding) << N;
  }
  EXPECT_THROW(DetectEncoding(Dir + "missing"), std::exception);
}

// The text must be encoded into each encoding without a mark, and must decode back exactly once
// the encoding's own mark is put in front.
TEST(TextFileHelpers, EncodeAndDecodeEveryEncoding) {
  const std::string Text = "Caf\xC3\xA9 \xE2\x82\xAC 5\r\n\xC3\x9F";
  struct Case {
    const char* Encoding;
    std::string Bytes;
  } Cases[] = {
      {EncodingAnsi, "Caf\xE9 \x80 5\r\n\xDF"},
      {EncodingUtf8, Text},
      {EncodingUtf8Bom, Text},
      {EncodingUtf16Le, std::string("C\0a\0f\0\xE9\0 \0\xAC\x20 \0"
                                    "5\0\r\0\n\0\xDF\0",
                                    22)},
      {EncodingUtf16Be, std::string("\0C\0a\0f\0\xE9\0 \x20\xAC\0 \0"
                                    "5\0\r\0\n\0\xDF",
                                    22)},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(EncodeUtf8Text(Text, C.Encoding), C.Bytes) << C.Encoding;
    EXPECT_EQ(DecodeToUtf8(EncodingBOM(C.Encoding) + C.Bytes, C.Encoding), Text) << C.Encoding;
  }
  // A four-byte UTF-8 sequence comes out as four UTF-16LE bytes, and a sequence with no ANSI byte
  // comes out as a question mark.
  EXPECT_EQ(EncodeUtf8Text("\xF0\x9F\x98\x80", EncodingUtf16Le), std::string("\x3D\xD8\x00\xDE", 4));
  EXPECT_EQ(EncodeUtf8Text("\xE4\xB8\xAD", EncodingAnsi), "?");
}

// CR LF, LF and CR each end a line, and the kept lines are rejoined with CR LF. Text with no more
// lines than asked, or a count of 0, comes back unchanged.
TEST(TextFileHelpers, LastLines) {
  EXPECT_EQ(LastLinesOf("a\r\nb\nc\rd", 2), "c\r\nd\r\n");
  EXPECT_EQ(LastLinesOf("a\nb", 2), "a\nb");
  EXPECT_EQ(LastLinesOf("a\nb\nc", 0), "a\nb\nc");
  // The tail may start inside a line: that partial line counts only when among the last lines.
  EXPECT_EQ(LastLinesOf("tial\nx\ny\n", 2), "x\r\ny\r\n");
}

// A long preview keeps the first 80 lines with their trailing blanks trimmed, a separator, and the
// last 20 lines as written. For the large file only its first 100000 bytes come before the
// separator, and for the short one its mark is dropped.
TEST(TextFileHelpers, PreviewOfLongAndLargeFiles) {
  std::string Dir = NewDir();
  std::string Lines;
  for (int I = 1; I <= 150; ++I)
    Lines += "line " + std::to_string(I) + "  \n";
  Write(Dir + "150", Lines);
  std::string Expected;
  for (int I = 1; I <= 80; ++I)
    Expected += "line " + std::to_string(I) + "\r\n";
  Expected += "\r\n\r\n...\r\n\r\n\r\n";
  for (int I = 131; I <= 150; ++I)
    Expected += "line " + std::to_string(I) + "  \r\n";
  EXPECT_EQ(PreviewText(Dir + "150", 150), Expected);

  std::string Big(120000, 'x');
  for (size_t I = 50; I < Big.size(); I += 60)
    Big[I] = '\n';
  Write(Dir + "big", Big);
  EXPECT_EQ(PreviewText(Dir + "big", 2), Big.substr(0, 100000) + "\r\n\r\n...\r\n\r\n\r\n");

  Write(Dir + "short", "\xEF\xBB\xBF"
                       "a\r\nb");
  EXPECT_EQ(PreviewText(Dir + "short", 2), "a\r\nb\r\n");
}

// SaveTextFile and AppendTextFile end every line with CR LF, so text appended after a bare CR
// becomes its own line. TryCreateFile empties an existing file and returns an empty string, or a
// message when the folder is missing. ForceFolders throws when part of the path is a file, and
// ReadHeadBytes returns fewer bytes when the file is shorter.
TEST(TextFileHelpers, WholeFilesAndFolders) {
  std::string Dir = NewDir();
  std::string F = Dir + "sub/deeper/x.txt";
  ForceFolders(Dir + "sub/deeper");
  SaveTextFile("one\ntwo\r\nthree", F);
  AppendTextFile("\rfour", F);
  EXPECT_EQ(LoadTextFile(F), "one\r\ntwo\r\nthree\r\nfour\r\n");
  EXPECT_EQ(TryCreateFile(F), "");
  EXPECT_EQ(Read(F), "");
  SaveTextFile("ignored", "");
  EXPECT_NE(TryCreateFile(Dir + "no/such/folder/x.txt"), "");
  EXPECT_THROW(LoadTextFile(Dir + "missing.txt"), std::exception);
  Write(Dir + "plainfile", "x");
  EXPECT_THROW(ForceFolders(Dir + "plainfile/sub"), std::exception);
  EXPECT_EQ(ReadHeadBytes(Dir + "plainfile", 10), "x");
  SaveTextFile("0123456789", F);
  EXPECT_EQ(ReadTailBytes(F, 3), "789");
  EXPECT_EQ(ReadHeadBytes(F, 3), "012");
}
