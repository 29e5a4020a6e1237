#pragma once
// Reads a text file line by line in any of the program's encodings ("ANSI", "UTF-8",
// "UTF-8 + BOM", "Unicode", "Unicode Big Endian") without decoding the whole file at once: the file
// is read in blocks and only one block of decoded lines is held. A line, a multi-byte character
// or a CR LF pair that a block boundary cuts is carried over as raw bytes and joined with the next
// block before it is decoded, so block boundaries never show in the lines.
//
// Lines end at CR, LF or CR LF; a final line end adds no empty line. A byte-order mark at the start
// of the file is not part of the first line. A block of "UTF-8" (or "ANSI") lines that is not valid
// UTF-8 is read in the Western Windows code page instead.
#include "platform/rtl/Stream.h"

#include <memory>
#include <string>
#include <vector>

class TBlockTextReader {
public:
  static constexpr long long DefaultBlockSize = 4194304;

  std::string FileName;
  std::string CurrentLine; // the line last taken by ReadLine
  int LineNumber = 0;      // lines taken so far
  std::string EncodingName;
  std::string BomKind;
  long long BlockSize = DefaultBlockSize; // bytes read per block (tests set small ones)

  // Opens the file (raising the system's error when it cannot) and takes its encoding from the
  // byte-order mark.
  void SetFileName(const std::string& AFileName);
  // '' or "Auto Detect": the encoding of the byte-order mark ("UTF-8" when none).
  void SetEncoding(const std::string& Name);
  // Starts reading at a byte position (0: the start of the file).
  void SetPosition(long long Position);
  bool HasNext();
  // Takes the next line into CurrentLine ('' past the end).
  void ReadLine();

private:
  enum class TUnit { Byte, Utf16Le, Utf16Be };
  bool ReadBlock();
  void DecodeLines(const std::string& Bytes, size_t End, const std::vector<size_t>& Starts,
                   const std::vector<size_t>& Ends);

  std::unique_ptr<TFileStream> Stream;
  long long Size = 0;
  long long Position = 0;
  TUnit Unit = TUnit::Byte;
  bool FirstBlock = true;
  std::string Carry; // raw bytes of a line that the last block ended inside
  std::vector<std::string> Lines;
  size_t NextLineIndex = 0;
};
