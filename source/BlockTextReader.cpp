/*
 * Reads a text file block by block and hands it out line by line. Lines end at LF, CR or CR LF,
 * found in single bytes or in UTF-16 units, and each line is decoded into UTF-8. SetFileName must
 * come first: it opens the file, detects its byte-order mark and starts at position 0. SetPosition
 * restarts reading at any offset and drops the buffered lines. ReadLine takes the next buffered
 * line, calling ReadBlock until one is ready; the unfinished tail of a block is kept in Carry and
 * placed in front of the next block.
 */
#include "source/BlockTextReader.h"

#include "core/Log.h"
#include "source/TextFileHelpers.h"

#include "platform/encoding/TextConverter.h"

namespace {
bool UnitIsMark(std::string_view Raw, bool LittleEndian) {
  return LittleEndian ? Raw[0] == '\xFF' && Raw[1] == '\xFE' : Raw[0] == '\xFE' && Raw[1] == '\xFF';
}
} // namespace

void TBlockTextReader::SetFileName(const std::string& AFileName) {
  FileName = AFileName;
  // The mark is read before SetEncoding, which turns an automatic choice into the mark's encoding.
  BomKind = ReadBOMKind(FileName);
  SetEncoding(EncodingAutoDetect);
  Stream.reset();
  Stream = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyNone);
  Size = Stream->GetSize();
  LineNumber = 0;
  SetPosition(0);
}

void TBlockTextReader::SetEncoding(const std::string& Name) {
  EncodingName = Name.empty() || Name == EncodingAutoDetect ? BOMKindToEncoding(BomKind) : Name;
  TLog::GetGlobalLogger()->Debug("BlockTextReader EncodingName " + EncodingName);
  Unit = EncodingName == EncodingUtf16Le   ? TUnit::Utf16Le
         : EncodingName == EncodingUtf16Be ? TUnit::Utf16Be
                                           : TUnit::Byte;
}

void TBlockTextReader::SetPosition(long long APosition) {
  Position = APosition < 0 ? 0 : APosition;
  if (Stream) Stream->SetPosition(Position);
  FirstBlock = Position == 0;
  Carry.clear();
  Lines.clear();
  NextLineIndex = 0;
}

bool TBlockTextReader::HasNext() {
  return NextLineIndex < Lines.size() || Position < Size || !Carry.empty();
}

void TBlockTextReader::ReadLine() {
  // A block may end no line at all, for instance a line longer than BlockSize, so reading
  // continues until a line is ready or the file is used up.
  while (NextLineIndex >= Lines.size() && (Position < Size || !Carry.empty()))
    if (!ReadBlock()) break;
  if (NextLineIndex < Lines.size())
    CurrentLine = std::move(Lines[NextLineIndex++]);
  else
    CurrentLine.clear();
  ++LineNumber;
}

bool TBlockTextReader::ReadBlock() {
  Lines.clear();
  NextLineIndex = 0;
  if (!Stream) return false;
  const size_t Step = Unit == TUnit::Byte ? 1 : 2;
  // A CR held back at the end of the previous block is scanned again: it may pair with an LF.
  size_t ScanFrom = Carry.size() >= Step ? Carry.size() - Step : 0;
  ScanFrom -= ScanFrom % Step;
  std::string Bytes = std::move(Carry);
  Carry.clear();
  long long Want = Size - Position;
  // A BlockSize of 0 or less reads the whole rest of the file at once.
  if (BlockSize > 0 && Want > BlockSize) Want = BlockSize;
  if (Want > 0) {
    size_t Old = Bytes.size();
    Bytes.resize(Old + static_cast<size_t>(Want));
    Stream->SetPosition(Position);
    long long Got = Stream->Read(Bytes.data() + Old, Want);
    if (Got < 0) Got = 0;
    Bytes.resize(Old + static_cast<size_t>(Got));
    Position += Got;
    if (Got < Want) Size = Position; // the file shrank meanwhile: end here
  }
  const bool AtEnd = Position >= Size;

  auto UnitAt = [&](size_t I) -> unsigned {
    unsigned char A = static_cast<unsigned char>(Bytes[I]);
    if (Unit == TUnit::Byte) return A;
    unsigned char B = static_cast<unsigned char>(Bytes[I + 1]);
    return Unit == TUnit::Utf16Le ? A | (B << 8) : (A << 8) | B;
  };
  std::vector<size_t> Starts, Ends;
  size_t LineStart = 0;
  // In UTF-16 an odd trailing byte is not scanned; it goes into Carry, or into the last line at
  // the end of the file.
  const size_t Whole = Bytes.size() - Bytes.size() % Step;
  for (size_t I = ScanFrom; I < Whole; I += Step) {
    unsigned C = UnitAt(I);
    if (C != '\n' && C != '\r') continue;
    size_t Next = I + Step;
    if (C == '\r') {
      if (Next >= Whole) {
        if (!AtEnd) break; // the LF of this CR may open the next block
      } else if (UnitAt(Next) == '\n')
        Next += Step;
    }
    Starts.push_back(LineStart);
    Ends.push_back(I);
    LineStart = Next;
    // The loop step then lands on Next, past the LF of a CR LF pair.
    I = Next - Step;
  }
  if (AtEnd) {
    // At the end of the file the rest is a last line even without a line end. An empty rest adds
    // nothing, so a final line end does not yield an empty line.
    if (LineStart < Bytes.size()) {
      Starts.push_back(LineStart);
      Ends.push_back(Bytes.size());
    }
    LineStart = Bytes.size();
  }
  DecodeLines(Bytes, LineStart, Starts, Ends);
  Carry.assign(Bytes, LineStart, std::string::npos);
  return true;
}

void TBlockTextReader::DecodeLines(const std::string& Bytes, size_t End, const std::vector<size_t>& Starts,
                                   const std::vector<size_t>& Ends) {
  using platform::encoding::TextConverter;
  static const TextConverter Utf8("utf8"), Ansi("cp1252"), Utf16Le("ucs2le"), Utf16Be("ucs2be");
  // When no line is complete, FirstBlock stays set, because the carried tail still begins at the
  // file's start.
  if (Starts.empty()) return;
  std::string_view All(Bytes.data(), End);
  const TextConverter* Conv = Unit == TUnit::Utf16Le ? &Utf16Le : Unit == TUnit::Utf16Be ? &Utf16Be : &Utf8;
  if (Unit == TUnit::Byte) {
    // One decision per block, as a text editor makes it for the whole text: a block that is not
    // valid UTF-8 comes from a Windows code page.
    std::string Scratch;
    if (Utf8.AppendUtf8(All, Scratch)) Conv = &Ansi;
  }
  Lines.reserve(Starts.size());
  for (size_t K = 0; K < Starts.size(); ++K) {
    std::string_view Raw = All.substr(Starts[K], Ends[K] - Starts[K]);
    // The converters drop a leading U+FEFF; only the file's own byte-order mark may go.
    bool Mark = Unit == TUnit::Byte ? Raw.substr(0, 3) == "\xEF\xBB\xBF"
                                    : Raw.size() >= 2 && UnitIsMark(Raw, Unit == TUnit::Utf16Le);
    bool FileStart = FirstBlock && K == 0;
    if (FileStart && Mark && Unit == TUnit::Byte) Raw.remove_prefix(3);
    std::string Line;
    // In UTF-16 the converter drops a U+FEFF at the start of any line. Prefixing its UTF-8 form
    // keeps that character on every line except the file's first.
    if (!FileStart && Mark && Unit != TUnit::Byte) Line = "\xEF\xBB\xBF";
    Conv->AppendUtf8(Raw, Line);
    Lines.push_back(std::move(Line));
  }
  FirstBlock = false;
}
