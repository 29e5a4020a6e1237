/*
 * Reads files line by line through TBlockTextReader with very small blocks and compares the result
 * with what was written. The cases cover encodings, byte order marks, line ends and bytes that are
 * not UTF-8. The first-lines helpers are checked as well, and each test writes into a fresh folder
 * from NewDir.
 */
#include "source/BlockTextReader.h"
#include "source/TextFileHelpers.h"

#include "tests/source/TextFileTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace textfile_test;

namespace {

// Collects every line from position 0 and checks that LineNumber counted exactly the lines
// returned.
std::vector<std::string> ReadAllLines(const std::string& File, const std::string& Encoding, long long Block) {
  TBlockTextReader R;
  R.BlockSize = Block;
  R.SetFileName(File);
  R.SetEncoding(Encoding);
  R.SetPosition(0);
  std::vector<std::string> Lines;
  while (R.HasNext()) {
    R.ReadLine();
    Lines.push_back(R.CurrentLine);
  }
  EXPECT_EQ(R.LineNumber, static_cast<int>(Lines.size()));
  return Lines;
}

// Lines with characters of two, three and four UTF-8 bytes (one of them outside the BMP, a
// surrogate pair in UTF-16), every kind of line end, an empty line, no final line end.
const std::vector<std::string> Expected = {"Caf\xC3\xA9 \xE2\x82\xAC", "", "\xC3\x9F\xC3\x9F",
                                           "x\xF0\x9F\x98\x80y", "last"};
// The ANSI run writes and expects these lines, the fourth without its four-byte character.
const std::vector<std::string> AnsiExpected = {"Caf\xC3\xA9 \xE2\x82\xAC", "", "\xC3\x9F\xC3\x9F", "xy",
                                               "last"};
// One end per line of the expectations, in order; the last line has none, so reading must return a
// final line with no end.
const char* const Ends[] = {"\r\n", "\n", "\r", "\r\n", ""};

std::string Content(const std::vector<std::string>& Lines) {
  std::string Text;
  for (size_t I = 0; I < Lines.size(); ++I)
    Text += Lines[I] + Ends[I];
  return Text;
}

} // namespace

// Every block size from 1 byte up puts a block boundary inside each multi-byte character, each
// UTF-16 code unit, each surrogate pair and each CR LF of the file.
TEST(BlockTextReader, BlockBoundariesInsideCharactersAndLineEndsInEveryEncoding) {
  std::string Dir = NewDir();
  for (const char* Encoding :
       {EncodingAnsi, EncodingUtf8, EncodingUtf8Bom, EncodingUtf16Le, EncodingUtf16Be}) {
    bool Ansi = std::string(Encoding) == EncodingAnsi;
    const auto& Want = Ansi ? AnsiExpected : Expected;
    std::string File = Dir + Encoding;
    // The encoding's mark comes first, then the UTF-8 text re-encoded into that encoding.
    std::string Bytes = EncodingBOM(Encoding) + EncodeUtf8Text(Content(Want), Encoding);
    Write(File, Bytes);
    // Files other than ANSI are read with the encoding detected from the file, so detection is
    // exercised too.
    std::string Read = Ansi ? EncodingAnsi : DetectEncoding(File);
    // The block size runs to one byte past the file, so the last pass reads the whole file in a
    // single block.
    for (long long Block = 1; Block <= static_cast<long long>(Bytes.size()) + 1; ++Block)
      EXPECT_EQ(ReadAllLines(File, Read, Block), Want) << Encoding << " block " << Block;
  }
}

TEST(BlockTextReader, AutoDetectTakesTheByteOrderMark) {
  std::string Dir = NewDir();
  Write(Dir + "le", EncodingBOM(EncodingUtf16Le) + EncodeUtf8Text("a\r\nb\r\nc\r\n", EncodingUtf16Le));
  EXPECT_EQ(ReadAllLines(Dir + "le", EncodingAutoDetect, 3), (std::vector<std::string>{"a", "b", "c"}));
  Write(Dir + "u8", "\xEF\xBB\xBFone\ntwo");
  // An empty encoding name is expected to act like auto-detect and drop the UTF-8 mark.
  EXPECT_EQ(ReadAllLines(Dir + "u8", "", 4), (std::vector<std::string>{"one", "two"}));
}

TEST(BlockTextReader, OnlyTheFilesOwnMarkIsRemoved) {
  std::string Dir = NewDir();
  Write(Dir + "u8", "\xEF\xBB\xBFone\n\xEF\xBB\xBFtwo\n");
  // A mark in the middle of the file is ordinary text and stays at the front of its line.
  EXPECT_EQ(ReadAllLines(Dir + "u8", EncodingUtf8, 3), (std::vector<std::string>{"one", "\xEF\xBB\xBFtwo"}));
  Write(Dir + "be", EncodingBOM(EncodingUtf16Be) + EncodeUtf8Text("one\n\xEF\xBB\xBFtwo", EncodingUtf16Be));
  EXPECT_EQ(ReadAllLines(Dir + "be", EncodingUtf16Be, 5),
            (std::vector<std::string>{"one", "\xEF\xBB\xBFtwo"}));
}

TEST(BlockTextReader, BlockThatIsNotUtf8ComesFromTheCodePage) {
  std::string Dir = NewDir();
  Write(Dir + "cp", "na\xEFve\r\nplain\r\n");
  // The lone byte that is not valid UTF-8 is expected back as a two-byte UTF-8 sequence taken from
  // the code page, while the valid line stays as it is.
  EXPECT_EQ(ReadAllLines(Dir + "cp", EncodingUtf8, TBlockTextReader::DefaultBlockSize),
            (std::vector<std::string>{"na\xC3\xAFve", "plain"}));
}

TEST(BlockTextReader, LongLineAcrossManyBlocksAndEmptyFile) {
  std::string Dir = NewDir();
  std::string Long(5000, 'q');
  Write(Dir + "long", "a\n" + Long + "\nz");
  // The 5000-byte line runs from byte 2 to byte 5001, so with 64-byte blocks it touches blocks 0
  // to 78, which is 79 blocks.
  EXPECT_EQ(ReadAllLines(Dir + "long", EncodingUtf8, 64), (std::vector<std::string>{"a", Long, "z"}));
  Write(Dir + "empty", "");
  EXPECT_TRUE(ReadAllLines(Dir + "empty", EncodingUtf8, 64).empty());
  TBlockTextReader R;
  // A missing file fails in SetFileName, before any read.
  EXPECT_THROW(R.SetFileName(Dir + "missing"), std::exception);
}

TEST(BlockTextReader, FirstLinesTrimTrailingControlsAndBlanks) {
  std::string Dir = NewDir();
  Write(Dir + "f", "a \t\n b\x01\n\nc\nd\n");
  std::vector<std::string> Lines;
  // Trailing blanks, tabs and control bytes are removed while leading ones stay: "a \t" gives "a"
  // and " b\x01" gives " b".
  ReadFirstLines(Dir + "f", 3, Lines, EncodingUtf8);
  EXPECT_EQ(Lines, (std::vector<std::string>{"a", " b", ""}));
  // Asking for 10 lines of a 5-line file gives all five, each ended by CR LF, the last one
  // included.
  EXPECT_EQ(GetFirstLines(Dir + "f", 10), "a\r\n b\r\n\r\nc\r\nd\r\n");
}
