/*
 * Helpers for file names, whole-file reading and writing, encoding detection and conversion, and
 * previews of large files. Text read in is decoded to UTF-8, and its lines are rejoined with CR
 * LF. Text written out is re-encoded by EncodeUtf8Text, and its mark comes separately from
 * EncodingBOM. Previews combine raw head bytes, decoded first lines and the last lines of a tail
 * read.
 */
#include "source/TextFileHelpers.h"

#include "platform/encoding/TextConverter.h"
#include "platform/format/FormatSettings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Stream.h"
#include "source/BlockTextReader.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unordered_map>

namespace {

const char* const CrLf = "\r\n";

// Splits at CR, LF and CR LF; a final line end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view Text) {
  std::vector<std::string_view> Lines;
  size_t Start = 0, I = 0;
  while (I < Text.size()) {
    char C = Text[I];
    if (C == '\r' || C == '\n') {
      // The line is taken before the terminator is consumed. A CR LF pair counts as one end.
      Lines.push_back(Text.substr(Start, I - Start));
      if (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
      Start = ++I;
    } else
      ++I;
  }
  // "a\r\n" gives ["a"], "" gives no lines, and "a\n\nb" gives "a", "" and "b".
  if (Start < Text.size()) Lines.push_back(Text.substr(Start));
  return Lines;
}

std::string ReadAt(const std::string& FileName, long long Offset, long long Size) {
  TFileStream F(FileName, fmOpenRead | fmShareDenyNone);
  long long Total = F.GetSize();
  // Offset and Size are clamped to the file, so asking past the end gives fewer bytes, or none.
  if (Offset < 0) Offset = 0;
  if (Offset > Total) Offset = Total;
  if (Size > Total - Offset) Size = Total - Offset;
  std::string Bytes(static_cast<size_t>(Size), '\0');
  F.SetPosition(Offset);
  if (Size > 0) F.ReadBuffer(Bytes.data(), Size);
  return Bytes;
}

[[noreturn]] void RaiseFileError(const std::string& What, const std::string& FileName) {
  throw EInOutError(What + " \"" + FileName + "\": " + std::strerror(errno));
}

void WriteFile(const std::string& Text, const std::string& FileName, const char* Mode) {
  // An empty name writes nothing and raises nothing, so TryCreateFile reports success for it.
  if (FileName.empty()) return;
  std::FILE* F = std::fopen(FileName.c_str(), Mode);
  if (!F) RaiseFileError("Cannot open file", FileName);
  size_t Written = Text.empty() ? 0 : std::fwrite(Text.data(), 1, Text.size(), F);
  bool Failed = Written != Text.size();
  // A failed fclose also counts as a failure, since buffered bytes are written at close.
  if (std::fclose(F) != 0) Failed = true;
  if (Failed) RaiseFileError("Cannot write file", FileName);
}

void AppendUtf16(std::string& Out, uint32_t Unit, bool BigEndian) {
  char Hi = static_cast<char>(Unit >> 8), Lo = static_cast<char>(Unit & 0xFF);
  if (BigEndian) {
    Out += Hi;
    Out += Lo;
  } else {
    Out += Lo;
    Out += Hi;
  }
}

// Decodes one UTF-8 sequence at I (advancing I); invalid bytes give U+FFFD.
uint32_t NextCodePoint(std::string_view S, size_t& I) {
  unsigned char C = static_cast<unsigned char>(S[I]);
  // The length comes from the lead-byte pattern: 110xxxxx gives 2, 1110xxxx gives 3 and 11110xxx
  // gives 4. A continuation byte or F8 and above gives 0.
  int Len = C < 0x80 ? 1 : (C >> 5) == 6 ? 2 : (C >> 4) == 14 ? 3 : (C >> 3) == 30 ? 4 : 0;
  // A bad lead byte, or a sequence cut off at the end, consumes one byte and gives U+FFFD.
  if (Len == 0 || I + Len > S.size()) {
    ++I;
    return Len == 1 ? C : 0xFFFD;
  }
  uint32_t Cp = Len == 1 ? C : Len == 2 ? C & 0x1F : Len == 3 ? C & 0x0F : C & 0x07;
  for (int K = 1; K < Len; ++K) {
    unsigned char N = static_cast<unsigned char>(S[I + K]);
    if ((N & 0xC0) != 0x80) {
      ++I;
      return 0xFFFD;
    }
    Cp = (Cp << 6) | (N & 0x3F);
  }
  I += Len;
  return Cp;
}

const std::unordered_map<uint32_t, char>& AnsiFromCodePoint() {
  // The table is built once, on first use. It maps each cp1252 code point to its byte; negative
  // entries are bytes with no character. If the table cannot be read, the map is empty and every
  // character encodes as '?'.
  static const std::unordered_map<uint32_t, char> Map = [] {
    std::unordered_map<uint32_t, char> M;
    std::array<std::int32_t, 256> Points{};
    if (platform::encoding::SingleByteCodePoints("cp1252", Points))
      for (int B = 0; B < 256; ++B)
        if (Points[B] >= 0) M.emplace(static_cast<uint32_t>(Points[B]), static_cast<char>(B));
    return M;
  }();
  return Map;
}

} // namespace

// ---- file names and whole files ----

std::string RemoveFileExt(std::string_view Path) {
  // Only '/' separates folders, so a dot in a folder name is not taken as an extension.
  // "a/b.tar.gz" gives "a/b.tar", and "d.v/f" stays as it is.
  size_t Slash = Path.rfind('/');
  size_t NameStart = Slash == std::string_view::npos ? 0 : Slash + 1;
  size_t Dot = Path.rfind('.');
  if (Dot == std::string_view::npos || Dot < NameStart) return std::string(Path);
  return std::string(Path.substr(0, Dot));
}

std::string ExtractFileNameWithoutExt(std::string_view Path) {
  return RemoveFileExt(platform::rtl::ExtractFileName(Path));
}

std::string LoadTextFile(const std::string& FileName) {
  // Read in the file's own encoding (byte-order mark, else a guess from the first bytes), so
  // that a UTF-16 file reads as its characters and not as bytes with NULs between them.
  std::string Bytes = DecodeToUtf8(platform::rtl::ReadFileText(FileName), DetectEncoding(FileName));
  // A UTF-8 mark at the start of the decoded text is dropped, whatever encoding the text came
  // from.
  if (Bytes.rfind("\xEF\xBB\xBF", 0) == 0) Bytes.erase(0, 3);
  std::string Text;
  // The extra sixteenth leaves room for LF endings growing to CR LF.
  Text.reserve(Bytes.size() + Bytes.size() / 16);
  // Every line, the last included, ends in CR LF. An empty file gives "".
  for (std::string_view Line : SplitLines(Bytes)) {
    Text.append(Line);
    Text += CrLf;
  }
  return Text;
}

void SaveTextFile(const std::string& Text, const std::string& FileName) {
  WriteFile(Text, FileName, "wb");
}

void AppendTextFile(const std::string& Text, const std::string& FileName) {
  WriteFile(Text, FileName, "ab");
}

std::string TryCreateFile(const std::string& FileName) {
  try {
    // Opening with "wb" truncates an existing file to empty. The result is "" on success, or else
    // the error message.
    SaveTextFile("", FileName);
    return "";
  } catch (const std::exception& E) {
    return E.what();
  }
}

void ForceFolders(const std::string& Folder) {
  if (Folder.empty()) return;
  std::string Prefix;
  size_t Start = 0;
  // The loop visits every prefix that ends before a '/', and then the whole path. "a/b/c" tries
  // "a", "a/b" and "a/b/c". The empty prefix of a leading '/' is skipped.
  while (Start <= Folder.size()) {
    size_t Slash = Folder.find('/', Start);
    if (Slash == std::string::npos) Slash = Folder.size();
    Prefix = Folder.substr(0, Slash);
    if (!Prefix.empty() && !platform::rtl::DirectoryExists(Prefix)) {
      errno = 0;
      // A failed mkdir is accepted when the folder exists by the time it is checked again.
      if (::mkdir(Prefix.c_str(), 0777) != 0 && !platform::rtl::DirectoryExists(Prefix))
        RaiseFileError("Cannot create folder", Prefix);
    }
    Start = Slash + 1;
  }
}

long long FileSizeOf(const std::string& FileName) {
  struct stat St {};
  // The result is -1 for a missing path or a path that is not a regular file. SizeText then shows
  // "-1 Bytes".
  if (::stat(FileName.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return -1;
  return static_cast<long long>(St.st_size);
}

std::string SizeText(long long Size) {
  auto Fixed = [](const char* Pattern, double Value, const char* Unit) {
    char Buf[64];
    std::snprintf(Buf, sizeof Buf, Pattern, Value);
    std::string Text = Buf;
    char Sep = DefaultFormatSettings().DecimalSeparator;
    if (Sep != '.')
      for (char& C : Text)
        if (C == '.') C = Sep;
    return Text + Unit;
  };
  // Units step by 1024. 1536 gives "1.500 KB". "%8.3f" pads gigabytes to eight characters, so 2 GB
  // gives "   2.000 GB".
  if (Size < 1024) return std::to_string(Size) + " Bytes";
  if (Size < 1048576) return Fixed("%3.3f", Size / 1024.0, " KB");
  if (Size < 1073741824) return Fixed("%3.3f", Size / 1048576.0, " MB");
  return Fixed("%8.3f", Size / 1073741824.0, " GB");
}

std::string FileSizeText(const std::string& FileName) {
  return SizeText(FileSizeOf(FileName));
}

// ---- encodings ----

std::string ReadBOMKind(const std::string& FileName) {
  std::string Head = ReadHeadBytes(FileName, 3);
  // Fewer than two bytes means no mark. The UTF-8 mark needs all three bytes.
  if (Head.size() < 2) return BomEmpty;
  if (Head.size() == 3 && Head == "\xEF\xBB\xBF") return BomUtf8;
  if (Head[0] == '\xFE' && Head[1] == '\xFF') return BomUtf16Be;
  if (Head[0] == '\xFF' && Head[1] == '\xFE') return BomUtf16Le;
  return BomEmpty;
}

std::string BOMKindToEncoding(const std::string& Kind) {
  if (Kind == BomUtf16Le) return EncodingUtf16Le;
  if (Kind == BomUtf16Be) return EncodingUtf16Be;
  return EncodingUtf8;
}

std::string GuessEncodingWithoutBOM(const std::string& FileName) {
  // The first bytes as the CSV reader looks at them, so that both read a file alike.
  const std::string Utf16 = platform::encoding::Utf16ByZeroBytes(ReadHeadBytes(FileName, 1000));
  if (Utf16 == "ucs2be") return EncodingUtf16Be;
  if (Utf16 == "ucs2le") return EncodingUtf16Le;
  return EncodingUtf8;
}

std::string DetectEncoding(const std::string& FileName) {
  std::string Kind = ReadBOMKind(FileName);
  // A byte-order mark wins over the guess from zero bytes.
  if (Kind != BomEmpty) return BOMKindToEncoding(Kind);
  return GuessEncodingWithoutBOM(FileName);
}

std::string EncodingBOM(std::string_view Encoding) {
  if (Encoding == EncodingUtf8Bom) return "\xEF\xBB\xBF";
  if (Encoding == EncodingUtf16Le) return "\xFF\xFE";
  if (Encoding == EncodingUtf16Be) return "\xFE\xFF";
  return "";
}

std::string EncodeUtf8Text(std::string_view Text, std::string_view Encoding) {
  // The UTF-16 names get surrogate pairs, and ANSI goes through the cp1252 table. Any other name,
  // the UTF-8 ones included, returns the text unchanged.
  bool Le = Encoding == EncodingUtf16Le, Be = Encoding == EncodingUtf16Be;
  if (Le || Be) {
    std::string Out;
    Out.reserve(Text.size() * 2);
    for (size_t I = 0; I < Text.size();) {
      uint32_t Cp = NextCodePoint(Text, I);
      if (Cp >= 0x10000) {
        Cp -= 0x10000;
        AppendUtf16(Out, 0xD800 + (Cp >> 10), Be);
        AppendUtf16(Out, 0xDC00 + (Cp & 0x3FF), Be);
      } else
        AppendUtf16(Out, Cp, Be);
    }
    return Out;
  }
  if (Encoding == EncodingAnsi) {
    const auto& Map = AnsiFromCodePoint();
    std::string Out;
    Out.reserve(Text.size());
    for (size_t I = 0; I < Text.size();) {
      uint32_t Cp = NextCodePoint(Text, I);
      auto It = Map.find(Cp);
      // A code point with no cp1252 byte becomes '?'.
      Out += It == Map.end() ? '?' : It->second;
    }
    return Out;
  }
  return std::string(Text);
}

std::string DecodeToUtf8(std::string_view Bytes, std::string_view Encoding) {
  using platform::encoding::TextConverter;
  if (Encoding == EncodingUtf16Le) return TextConverter("ucs2le").ToUtf8(Bytes);
  if (Encoding == EncodingUtf16Be) return TextConverter("ucs2be").ToUtf8(Bytes);
  // If any UTF-8 sequence had to be replaced, the whole input is decoded again as cp1252. A file
  // that is not valid UTF-8 is then read entirely in that code page.
  if (Bytes.size() >= 3 && Bytes.substr(0, 3) == "\xEF\xBB\xBF") Bytes.remove_prefix(3);
  bool Replaced = false;
  std::string Text = TextConverter("utf8").ToUtf8(Bytes, &Replaced);
  if (Replaced) return TextConverter("cp1252").ToUtf8(Bytes);
  return Text;
}

// ---- preview ----

void ReadFirstLines(const std::string& FileName, int Count, std::vector<std::string>& Lines,
                    const std::string& Encoding) {
  Lines.clear();
  TBlockTextReader Reader;
  Reader.SetFileName(FileName);
  Reader.SetEncoding(Encoding);
  Reader.SetPosition(0);
  // At most Count lines are read. Trailing bytes of 32 and below (spaces, tabs, CR, control bytes)
  // are trimmed from each line.
  while (static_cast<int>(Lines.size()) < Count && Reader.HasNext()) {
    Reader.ReadLine();
    std::string Line = Reader.CurrentLine;
    size_t End = Line.size();
    while (End > 0 && static_cast<unsigned char>(Line[End - 1]) <= 32)
      --End;
    Line.resize(End);
    Lines.push_back(std::move(Line));
  }
}

std::string GetFirstLines(const std::string& FileName, int Count) {
  std::vector<std::string> Lines;
  ReadFirstLines(FileName, Count, Lines, DetectEncoding(FileName));
  std::string Text;
  for (const auto& Line : Lines)
    Text += Line + CrLf;
  return Text;
}

std::string ReadHeadBytes(const std::string& FileName, long long Size) {
  return ReadAt(FileName, 0, Size);
}

std::string ReadTailBytes(const std::string& FileName, long long Size) {
  long long Total = FileSizeOf(FileName);
  // This reads the last Size bytes, or the whole file when it is smaller.
  return ReadAt(FileName, Total > Size ? Total - Size : 0, Size);
}

std::string LastLinesOf(const std::string& Text, int Count) {
  // A Count of zero or less, or text of no more than Count lines, returns the text unchanged.
  // Otherwise, from 5 lines with Count 2, the last two are kept, each ending in CR LF.
  if (Count <= 0) return Text;
  auto Lines = SplitLines(Text);
  if (static_cast<int>(Lines.size()) <= Count) return Text;
  std::string Out;
  for (size_t I = Lines.size() - Count; I < Lines.size(); ++I) {
    Out.append(Lines[I]);
    Out += CrLf;
  }
  return Out;
}

std::string GetLastLines(const std::string& FileName, int Count) {
  // Only the last 1048576 bytes are read, so the lines come from that tail alone.
  return LastLinesOf(ReadTailBytes(FileName, 1048576), Count);
}

std::string PreviewText(const std::string& FileName, long long LineCount) {
  const std::string Gap = std::string(CrLf) + CrLf + "..." + CrLf + CrLf + CrLf;
  // Files of 100001 bytes or more show their first 100000 raw, undecoded bytes. Smaller files with
  // more than 100 lines show 80 first lines, the gap and 20 last lines. Other files show up to 100
  // first lines.
  if (FileSizeOf(FileName) >= 100001) return ReadHeadBytes(FileName, 100000) + Gap;
  if (LineCount > 100) return GetFirstLines(FileName, 80) + Gap + GetLastLines(FileName, 20);
  return GetFirstLines(FileName, 100);
}
