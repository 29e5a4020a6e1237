#include "spreadsheet/readers/CSVReader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <unordered_map>

#include "core/Log.h"
#include "core/Logger.h"

#include "platform/encoding/CodePageText.h"
#include "platform/encoding/TextConverter.h"
#include "platform/format/DateTime.h"
#include "platform/format/FloatText.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/Currency.h"
#include "spreadsheet/NumRecognition.h"
#include "spreadsheet/ReadObserver.h"
#include "spreadsheet/SpreadFormatRegistry.h"
#include "spreadsheet/SpreadNumUtils.h"
#include "spreadsheet/SpreadsheetError.h"
#include "spreadsheet/StringPool.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/CSVParser.h"

int32_t sfidCSV = sfidUnknown;

namespace {

TsCSVParams MakeCSVParams() {
  TsCSVParams params;
  InitFormatSettings(params.FormatSettings);
  return params;
}

// The largest position a worksheet can hold; the all-ones value means "none".
constexpr int64_t MaxPosition = 0xFFFFFFFEll;

// Longer than any number, date or Boolean shows.
constexpr size_t MaxValueTextLength = 255;

// Eight bytes at a time: run on every field. The last bytes are read in one load that overlaps
// bytes seen already (two for a field of four to seven bytes) instead of one by one.
bool IsAscii(std::string_view text) {
  const char* p = text.data();
  const size_t n = text.size();
  uint64_t any = 0;
  if (n >= 8) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      any |= w;
    }
    if (i < n) {
      uint64_t w;
      std::memcpy(&w, p + n - 8, 8);
      any |= w;
    }
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    any = a | b;
  } else {
    for (size_t i = 0; i < n; ++i)
      any |= static_cast<unsigned char>(p[i]);
  }
  return (any & 0x8080808080808080ull) == 0;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

enum class TPlainField { Unknown, Number, Text };

constexpr uint64_t Pow10Whole[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// How many of the eight bytes of w (the first in the lowest byte) are ASCII digits before the
// first byte that is not one. A digit XOR '0' is 0..9: it has no high nibble, and adding 6 gives
// none either; every other byte has a high nibble one way or the other. A carry out of a
// byte only reaches the bytes after it, which do not count.
size_t DigitRun(uint64_t w) {
  const uint64_t x = w ^ 0x3030303030303030ull;
  const uint64_t other = ((x + 0x0606060606060606ull) | x) & 0xF0F0F0F0F0F0F0F0ull;
  return other ? static_cast<size_t>(std::countr_zero(other) >> 3) : 8;
}

// The value of the first `run` (1..8) bytes of w, all digits: the run is moved to the top bytes,
// so that the bytes below read as leading zeros, and the eight are combined pairwise.
uint64_t DigitsValue(uint64_t w, size_t run) {
  uint64_t v = (w & 0x0F0F0F0F0F0F0F0Full) << (8 * (8 - run));
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFull;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFull;
  return (v * 10000 + (v >> 32)) & 0xFFFFFFFFull;
}

// Most fields of an export are whole numbers and decimals. The general recognisers try a
// currency, a fraction and a percentage first and then print the number back to compare it
// with the field: a third of the read. A field in plain notation ("-12", "0.25", "007", "1.50")
// is none of those, so its fate follows from the text alone: it is the number it spells, and it
// stays one only when the general format shows that number as the same text (no leading or
// trailing zeros, up to 15 significant digits or a whole number below 2^53, fixed notation from
// 0.00001 on, the workbook's decimal separator). Other shapes ("+1", " 1", ".5", "1e5", "1,000")
// are left to the general recognisers (Unknown).
[[gnu::always_inline]] inline TPlainField ClassifyPlainNumber(std::string_view text, char decimal, char shown,
                                                              double& value) {
  const size_t n = text.size();
  size_t i = text[0] == '-' ? 1 : 0;
  const size_t intStart = i;
  // The digits are gathered as they are found, in one pass. Unsigned: a long run wraps
  // harmlessly, and its value is used only where it has too few digits to wrap.
  uint64_t digits = 0;
  auto scanDigits = [&]() __attribute__((always_inline)) {
    // Eight bytes at a time where eight are left: the run's end is found from the bytes' bits
    // and its digits are added in three multiplications, not one by one.
    while (n - i >= 8) {
      uint64_t w;
      std::memcpy(&w, text.data() + i, 8);
      const size_t run = DigitRun(w);
      if (run == 0) return;
      digits = digits * Pow10Whole[run] + DigitsValue(w, run);
      i += run;
      if (run < 8) return;
    }
    for (; i < n; ++i) {
      const unsigned d = static_cast<unsigned char>(text[i]) - unsigned('0');
      if (d > 9) break;
      digits = digits * 10 + d;
    }
  };
  scanDigits();
  const size_t intLen = i - intStart;
  if (intLen == 0) return TPlainField::Unknown;
  const bool leadingZero = intLen > 1 && text[intStart] == '0';
  if (i == n) {
    // A whole number: "-0" shows as "0"; General shows every digit below 2^53, and an exponent
    // from there on.
    if (leadingZero || intLen > 16 || (intStart == 1 && text == "-0")) return TPlainField::Text;
    if (digits >= (uint64_t(1) << 53)) return TPlainField::Text;
    const double whole = static_cast<double>(digits); // exact below 2^53
    value = intStart ? -whole : whole;
    return TPlainField::Number;
  }
  if (text[i] != decimal) return TPlainField::Unknown;
  const size_t fracStart = ++i;
  scanDigits();
  if (i != n) return TPlainField::Unknown;
  const size_t fracLen = n - fracStart;
  // The shown text has no trailing zero after the separator and no separator without digits.
  if (fracLen == 0 || text[n - 1] == '0' || leadingZero || shown != decimal) return TPlainField::Text;
  size_t significant = intLen + fracLen;
  if (intLen == 1 && text[intStart] == '0') {
    size_t zeros = 0;
    while (text[fracStart + zeros] == '0')
      ++zeros;
    if (zeros > 4) return TPlainField::Text; // below 0.00001: shown with an exponent
    significant = fracLen - zeros;
  }
  if (significant > 15) return TPlainField::Text;
  // Up to 15 significant digits make a whole number below 2^53, and at most 19 fraction digits
  // a power of ten below 2^64 that a double holds exactly (up to 10^22): one division of two exact
  // doubles is then correctly rounded, the same value to the last bit as from_chars gives.
  static constexpr double Pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // The checks above keep fracLen within the table; the general reading takes anything else.
  if (fracLen >= std::size(Pow10)) return TPlainField::Unknown;
  const double v = static_cast<double>(digits) / Pow10[fracLen];
  value = intStart ? -v : v;
  return TPlainField::Number;
}

// Text of a stream in an encoding whose delimiter, quote and line-break characters are not
// the ASCII bytes (UTF-16), or may hide in other characters (the second byte of a double-byte
// code page), as UTF-8, decoded piece by piece as the parser asks for it; a byte-order mark is
// skipped. Seeking decodes the text from its start (or from where it is, forward) up to the
// position: the parser seeks only to rewind and, rarely, to read a long quoted field again.
class TDecodedStream : public TStream {
public:
  // Appends the UTF-8 form of the longest start of the piece that ends with a whole character
  // (all of it when last) and returns the bytes used.
  using TDecode = std::function<size_t(std::string_view piece, bool last, std::string& out, bool& replaced)>;

  TDecodedStream(TStream& source, std::string_view mark, TDecode decode)
      : FSource(source), FMark(mark), FDecode(std::move(decode)) {}

  bool Replaced() const { return FReplaced; }

  int64_t Read(void* buffer, int64_t count) override {
    auto* dest = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
      if (FOutPos == FOut.size() && !Decode()) break;
      size_t n = std::min<size_t>(FOut.size() - FOutPos, static_cast<size_t>(count - done));
      std::memcpy(dest + done, FOut.data() + FOutPos, n);
      FOutPos += n;
      done += static_cast<int64_t>(n);
    }
    FPosition += done;
    return done;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    if (origin == TSeekOrigin::soEnd) return FPosition; // the size is not known
    const int64_t target = origin == TSeekOrigin::soCurrent ? FPosition + offset : offset;
    if (target < FPosition || (origin == TSeekOrigin::soBeginning && target == 0)) {
      FSource.SetPosition(0);
      FIn.clear();
      FOut.clear();
      FOutPos = 0;
      FPosition = 0;
      FAtStart = true;
      FSourceDone = false;
    }
    while (FPosition < target) {
      if (FOutPos == FOut.size() && !Decode()) break;
      const size_t n = std::min<size_t>(FOut.size() - FOutPos, static_cast<size_t>(target - FPosition));
      FOutPos += n;
      FPosition += static_cast<int64_t>(n);
    }
    return FPosition;
  }
  int64_t GetSize() override { return -1; }

private:
  // Decodes the next piece into FOut; false at the end.
  bool Decode() {
    FOut.clear();
    FOutPos = 0;
    while (FOut.empty()) {
      if (FSourceDone) return false;
      size_t kept = FIn.size();
      FIn.resize(kept + PieceSize);
      int64_t got = FSource.Read(FIn.data() + kept, static_cast<int64_t>(PieceSize));
      FIn.resize(kept + static_cast<size_t>(std::max<int64_t>(got, 0)));
      FSourceDone = got < 1;
      std::string_view in(FIn);
      if (FAtStart && (in.size() >= FMark.size() || FSourceDone)) {
        if (!FMark.empty() && in.substr(0, FMark.size()) == FMark) in.remove_prefix(FMark.size());
        FAtStart = false;
      }
      size_t used = FDecode(in, FSourceDone, FOut, FReplaced);
      FIn.erase(0, FIn.size() - (in.size() - used));
    }
    return true;
  }

  static constexpr size_t PieceSize = 64 * 1024;
  TStream& FSource;
  std::string FMark;
  TDecode FDecode;
  bool FAtStart = true;
  bool FSourceDone = false;
  bool FReplaced = false;
  std::string FIn, FOut;
  size_t FOutPos = 0;
  int64_t FPosition = 0;
};

// The sample bytes read for the choice of the encoding and the delimiter: a few hundred lines
// of a usual export, and cheap to decode once more.
constexpr size_t SampleSize = 64 * 1024;
// The bytes the first guess of the encoding looks at (a byte-order mark, UTF-8 or not).
constexpr size_t EncodingProbeSize = 1000;

// How the log names an encoding.
std::string EncodingTitle(const std::string& name) {
  if (name == "cp932") return "cp932 (Shift-JIS)";
  if (name == "cp936") return "cp936 (GBK)";
  if (name == "cp950") return "cp950 (Big5)";
  if (name == "cp949") return "cp949 (Unified Hangul)";
  if (name == "ucs2le") return "UTF-16LE";
  if (name == "ucs2be") return "UTF-16BE";
  if (name == "utf32le") return "UTF-32LE";
  if (name == "utf32be") return "UTF-32BE";
  if (name == "utf8bom") return "UTF-8";
  return name;
}

std::string DelimiterTitle(char d) {
  return d == '\t' ? std::string("TAB") : std::string("\"") + d + "\"";
}

// The most fields a line may have: the columns of a spreadsheet. A first line with more is no
// table; a later one fails as its own row, and its fields past the limit are neither stored nor
// kept (a line of commas would otherwise cost memory for every empty field).
constexpr int64_t MaxFieldsPerLine = 16384;

// How the file read through the stream changed since its state was before, as the log says it;
// empty when it did not.
std::string FileChange(TFileStream& file, const TFileState& before) {
  std::string what;
  auto add = [&](const std::string& text) { what += (what.empty() ? "" : ", ") + text; };
  const TFileState after = file.State();
  const int64_t read = file.GetPosition();
  if (after.Size != before.Size)
    add("its size went from " + std::to_string(before.Size) + " to " + std::to_string(after.Size) + " bytes");
  else if (read != before.Size)
    add(std::to_string(read) + " of its " + std::to_string(before.Size) + " bytes were read");
  if (after.Modified != before.Modified) add("it was written to");
  TFileState now;
  if (!TFileStream::StateOf(file.FileName(), now))
    add("its name no longer names a file");
  else if (now.Device != before.Device || now.Inode != before.Inode)
    add("another file took its name");
  return what;
}

// The lines of a read that fail as their own rows, by kind, for the log.
class TLineFaults {
public:
  // Why the line (0-based row) fails, counted for the warnings: fields, the line's field count;
  // width, the first line's; unclosedCol, the field whose quote is never closed (-1: none); cut,
  // whether it is the last line, cut short by a change of the file.
  std::string Reason(int64_t row, int64_t fields, int64_t width, int64_t unclosedCol, bool cut) {
    const std::string line = "line " + std::to_string(row + 1) + ": ";
    if (cut) return line + "the file ended inside this line while it changed, so the line may be cut short";
    if (unclosedCol >= 0) {
      if (Unclosed++ == 0) FirstUnclosed = row + 1;
      return line + "the quote that opens its field " + std::to_string(unclosedCol + 1) + " is never closed";
    }
    if (fields > MaxFieldsPerLine) {
      std::string reason = line + std::to_string(fields) + " fields, more than the " +
                           std::to_string(MaxFieldsPerLine) + " a line may have";
      if (TooWide++ == 0) FirstTooWide = reason;
      return reason;
    }
    std::string reason = line + std::to_string(fields) + " fields, the header has " +
                         std::to_string(std::max<int64_t>(width, 0));
    if (Wider++ == 0) FirstWider = reason;
    return reason;
  }
  void Tell(std::vector<std::string>& log) const {
    if (Wider > 0)
      log.push_back("Warning: " + std::to_string(Wider) +
                    " lines of this CSV file have more fields than its first line; each fails as its own row "
                    "(the first: " +
                    FirstWider + ").");
    if (TooWide > 0)
      log.push_back(
          "Warning: " + std::to_string(TooWide) + " lines of this CSV file have more than " +
          std::to_string(MaxFieldsPerLine) +
          " fields, the most a line may have; each fails as its own row, without its fields past the " +
          std::to_string(MaxFieldsPerLine) + "th (the first: " + FirstTooWide + ").");
    if (Unclosed > 0)
      log.push_back("Warning: " + std::to_string(Unclosed) +
                    " lines of this CSV file hold a quote that is never closed (the first: line " +
                    std::to_string(FirstUnclosed) +
                    "); each fails as its own row, the field that opens with the quote holding the rest of "
                    "its line, and the lines after it are read as lines of their own.");
  }

private:
  int64_t Wider = 0, TooWide = 0, Unclosed = 0, FirstUnclosed = 0;
  std::string FirstWider, FirstTooWide;
};

} // namespace

TsCSVParams& CSVParams() {
  static TsCSVParams params = MakeCSVParams();
  return params;
}

std::string CSVLineEndingText(CSVLineEnding ending) {
  switch (ending) {
  case leCR:
    return "\r";
  case leLF:
    return "\n";
  default:
    return "\r\n";
  }
}

TsCSVReader::TsCSVReader(TsBasicWorkbook* workbook) : TsCustomSpreadReader(workbook) {
  FFormatSettings = CSVParams().FormatSettings;
  if (workbook) ReplaceFormatSettings(FFormatSettings, workbook->FormatSettings);
}

void TsCSVReader::ReadFromFile(const std::string& fileName, const std::string& password,
                               TsStreamParams params) {
  FWorksheetName = platform::rtl::ChangeFileExt(platform::rtl::ExtractFileName(fileName), "");
  // The parser reads in chunks of its own, so the file is not loaded whole: memory then grows
  // with the largest field, not with the file.
  TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
  // A file still being written (or cut, or replaced) while it is read is told by its state.
  FFileName = fileName;
  FFile = &stream;
  FFileBefore = stream.State();
  struct TForget {
    TsCSVReader* Reader;
    ~TForget() {
      Reader->FFile = nullptr;
      Reader->FFileName.clear();
    }
  } forget{this};
  ReadFromStream(stream, password, params);
}

void TsCSVReader::ReadFromStrings(const platform::rtl::StringList& lines, TsStreamParams params) {
  std::string text;
  for (int i = 0; i < lines.Count(); ++i) {
    if (i > 0) text += lines.LineBreak;
    text += lines[i];
  }
  TMemoryStream stream(std::move(text));
  ReadFromStream(stream, "", params);
}

void TsCSVReader::ReadFromStream(TStream& stream, const std::string&, TsStreamParams) {
  auto* book = static_cast<TsWorkbook*>(FWorkbook);
  const TsCSVParams& settings = CSVParams();

  // A sample of the first lines: the encoding and the delimiter are chosen from it, so that a
  // read that goes through the file once can use the same choice.
  stream.SetPosition(0);
  const int64_t size = stream.GetSize();
  std::string sample(size < 0 ? SampleSize : static_cast<size_t>(std::min<int64_t>(size, SampleSize)), '\0');
  int64_t got = 0;
  while (got < static_cast<int64_t>(sample.size())) {
    const int64_t n = stream.Read(sample.data() + got, static_cast<int64_t>(sample.size()) - got);
    if (n < 1) break;
    got += n;
  }
  sample.resize(static_cast<size_t>(got));
  const bool cut = size < 0 ? sample.size() == SampleSize : size > static_cast<int64_t>(sample.size());
  // The lines the file may hold, from the sample's line breaks: an import that takes the rows as
  // they are read shows it as its estimated total (-1: no guess).
  int64_t estimatedLines = -1;
  if (const auto breaks = std::count(sample.begin(), sample.end(), '\n'); breaks > 0) {
    if (!cut)
      estimatedLines = breaks + (sample.back() != '\n');
    else if (size > 0)
      estimatedLines = static_cast<int64_t>(static_cast<double>(size) * static_cast<double>(breaks) /
                                            static_cast<double>(sample.size()));
  }

  std::string encoding = settings.Encoding, reason = "set in the settings";
  const bool guessed = encoding.empty();
  if (guessed)
    encoding =
        platform::encoding::GuessEncoding(std::string_view(sample).substr(0, EncodingProbeSize), &reason);
  if (encoding.empty()) encoding = "utf8";
  // A byte-order mark names the encoding. Text that is not text in it is another encoding behind
  // a wrong mark, which read so would store damaged values, or none at all (its lines unsplit):
  // the file is refused before a row is read, so that a Replace leaves its table as it was.
  if (guessed && reason.ends_with("byte-order mark")) {
    const size_t mark = encoding == "utf8bom" ? 3 : encoding.starts_with("utf32") ? 4 : 2;
    const std::string why =
        platform::encoding::NotTextInEncoding(std::string_view(sample).substr(mark), encoding);
    if (!why.empty())
      throw ESpreadsheetReader("The text of " +
                               (FFileName.empty() ? std::string("this CSV file") : FFileName) + " is not " +
                               EncodingTitle(encoding) + ", the encoding its byte-order mark names (" + why +
                               "): it is not read.");
  }
  // Text that is not UTF-8 and reads as mojibake in the Western code page may be in one of the
  // double-byte code pages of East Asia (Japanese Excel's CSV is Shift-JIS).
  bool clean = reason == "plain ASCII" || reason == "valid UTF-8" || reason == "the file is empty" ||
               reason.ends_with(" byte-order mark");
  if (guessed && encoding == "cp1252") {
    std::string why;
    std::string page = platform::encoding::GuessDoubleByteCodePage(sample, &why);
    if (!page.empty()) {
      encoding = page;
      reason = "not UTF-8, and valid in " + EncodingTitle(page) + " with " + why;
    }
  }
  std::string doubleByte = platform::encoding::DoubleByteIconvName(platform::rtl::LowerCase(encoding));
  if (!doubleByte.empty()) encoding = platform::rtl::LowerCase(encoding);
  platform::encoding::TextConverter converter(doubleByte.empty() ? encoding : "utf8");
  const std::string used = doubleByte.empty() ? converter.Name() : encoding;
  TLog::GetGlobalLogger()->Info("CSV text read as " + used + ": " + reason);
  if (!clean) {
    book->NoteLog.push_back("The CSV file is read as " + EncodingTitle(used) + ": " + reason + ".");
  }

  FWorksheet = book->AddWorksheet(FWorksheetName, true);
  PrepareShortcuts();

  // The delimiter, quote and line-break bytes of two-byte text are not single bytes, and those
  // of a double-byte code page may be the second byte of a character: such text is decoded
  // before it is split. The sample is decoded the same way for the choice of the delimiter.
  std::unique_ptr<TDecodedStream> decoded;
  std::shared_ptr<platform::encoding::CodePageDecoder> pageDecoder;
  std::string text; // the sample as UTF-8 first, then each converted field
  std::string_view decodedSample = sample;
  const std::string units = converter.Name();
  const bool utf32 = units == "utf32le" || units == "utf32be";
  if (utf32 || units == "ucs2le" || units == "ucs2be") {
    const bool little = units == "ucs2le" || units == "utf32le";
    auto decode = [little, utf32](std::string_view piece, bool last, std::string& out, bool& replaced) {
      return utf32 ? platform::encoding::AppendUtf32Piece(piece, little, last, out, replaced)
                   : platform::encoding::AppendUtf16Piece(piece, little, last, out, replaced);
    };
    const std::string_view mark =
        utf32 ? (little ? std::string_view("\xFF\xFE\0\0", 4) : std::string_view("\0\0\xFE\xFF", 4))
              : std::string_view(little ? "\xFF\xFE" : "\xFE\xFF");
    decoded = std::make_unique<TDecodedStream>(stream, mark, decode);
    bool ignored = false;
    std::string_view body = sample;
    if (body.substr(0, mark.size()) == mark) body.remove_prefix(mark.size());
    decode(body, !cut, text, ignored);
    decodedSample = text;
    converter = platform::encoding::TextConverter("utf8");
  } else if (!doubleByte.empty()) {
    pageDecoder = std::make_shared<platform::encoding::CodePageDecoder>(doubleByte);
    auto decode = [pageDecoder](std::string_view piece, bool last, std::string& out, bool& replaced) {
      return pageDecoder->AppendPiece(piece, last, out, replaced);
    };
    decoded = std::make_unique<TDecodedStream>(stream, std::string_view(), decode);
    platform::encoding::CodePageDecoder sampleDecoder(doubleByte);
    bool ignored = false;
    sampleDecoder.AppendPiece(sample, !cut, text, ignored);
    decodedSample = text;
  } else if (decodedSample.substr(0, 3) == "\xEF\xBB\xBF") {
    decodedSample.remove_prefix(3);
  }

  TCSVParser parser;
  parser.Delimiter = settings.Delimiter;
  if (parser.Delimiter == ';') {
    // The delimiter comes from the lines: the one that splits the most of them alike.
    TDelimiterChoice choice = ChooseDelimiter(decodedSample, cut, settings.QuoteChar);
    // One column is one column to the end: no later line is split at a ";". A first line longer
    // than the sample is judged by its start; where that splits at none, the usual delimiter holds.
    const bool untold =
        !choice.Delimiter && cut && decodedSample.find_first_of("\r\n") == std::string_view::npos;
    if (untold) choice = ChooseDelimiter(decodedSample, false, settings.QuoteChar);
    parser.Delimiter = choice.Delimiter ? choice.Delimiter : untold ? ';' : TCSVParser::NoDelimiter;
    if (untold && !choice.Delimiter)
      book->NoteLog.push_back("The first line of this CSV file is too long to choose its delimiter from: "
                              "its fields are taken as separated by \";\".");
    else if (!choice.Delimiter)
      book->NoteLog.push_back("The CSV file is read as one column: no delimiter (\";\" \",\" TAB \"|\") "
                              "splits its lines alike.");
    else if (choice.Delimiter != ';')
      book->NoteLog.push_back("The CSV delimiter of this file is " + DelimiterTitle(choice.Delimiter) + ".");
    else
      book->NoteLog.push_back("The fields of this CSV file are separated by \";\".");
    TLog::GetGlobalLogger()->Info(book->NoteLog.back());
    if (choice.Delimiter && choice.Agreeing < choice.Lines)
      book->NoteLog.push_back("Warning: " + std::to_string(choice.Lines - choice.Agreeing) + " of the " +
                              std::to_string(choice.Lines) +
                              " lines sampled from this CSV file have another field count than the " +
                              std::to_string(choice.Fields) + " that the delimiter " +
                              DelimiterTitle(choice.Delimiter) + " gives (the first: line " +
                              std::to_string(choice.FirstOdd + 1) + ").");
  }
  std::string().swap(sample);
  // A line break inside a quoted field arrives as the file holds it (LineEnding stays empty); a
  // quote that is never closed takes only the rest of its line (the line fails as its own row).
  parser.QuoteChar = settings.QuoteChar;
  parser.EndUnclosedQuoteAtLine = true;
  parser.SetSource(decoded ? static_cast<TStream*>(decoded.get()) : &stream);
  // The byte-order mark is no part of the first field (a quoted field stays quoted).
  if (!decoded) parser.SkipLeading("\xEF\xBB\xBF");
  bool replaced = false;
  auto warn = [&] {
    if (replaced) return;
    replaced = true;
    book->AddErrorMsgFmt("Bytes that are not valid in the encoding \"%s\" were replaced by U+FFFD.",
                         (decoded ? encoding : converter.Name()).c_str());
  };
  // ASCII reads the same in UTF-8 with or without a byte-order mark, so such a field needs no
  // validation.
  const bool asciiUnchanged = converter.IsUnchanged("a");
  // Valid UTF-8 reads as it is in UTF-8, except where a field starts with a byte-order mark that
  // the encoding drops: a line taken whole that holds no byte of one needs no check per field.
  const bool markDropped = !converter.IsUnchanged("\xEF\xBB\xBF");
  auto lineUnchanged = [&](std::string_view line) {
    return converter.IsUnchanged(line) && !(markDropped && line.find('\xEF') != std::string_view::npos);
  };
  // An import may take the rows while the file is read (on a thread of its own, following the
  // read): each line's fields are gathered without the model, as UTF-8 one after another, and
  // stored with it held, so that the import waits for one line at most.
  TsReadObserver* observer = book->ReadObserver;
  if (observer) {
    observer->SheetsListed(*book);
    observer->SheetParts(*book, {TsTextRowsPart});
  }
  std::string line;              // the fields of the line being read
  std::vector<size_t> fieldEnds; // where each of them ends in line (the first MaxFieldsPerLine)
  bool replacedInLine = false;
  // The first line's field count; a later line with more fields is a row with a fault of its
  // own, which keeps a copy of the fields past that count (the cells are stored as any other,
  // but no longer count for the sheet's columns).
  int64_t width = -1, row = 0;
  // The fields of the line being read, also those past the most a line may have, which are
  // counted but neither stored nor kept.
  int64_t lineFields = 0;
  // Rarer faults of the line being read: the field whose quote is never closed, and whether the
  // line is the last one, cut by a change of the file while it was read.
  int64_t unclosedCol = -1;
  bool cutLine = false;
  TLineFaults faults;
  // The fault of the line being read, a row of the sheet: stored, and counted for the log.
  auto noteFault = [&](TsWorksheet::TRowFault& fault) {
    fault.Reason = faults.Reason(row, lineFields, width, unclosedCol, cutLine);
    if (row <= MaxPosition) FWorksheet->RowFaults[static_cast<uint32_t>(row)] = std::move(fault);
  };
  // A later line with more fields than the first. A blank line is one empty field, and a blank
  // first line none: blank lines hold no values, so none of them is wider than another.
  auto wider = [&] { return row > 0 && lineFields > std::max<int64_t>(width, 1); };
  auto storeLine = [&] {
    TsModelHeld held(observer);
    if (replacedInLine) warn();
    const int64_t fields = static_cast<int64_t>(fieldEnds.size());
    if (row == 0) {
      width = fields;
      if (observer)
        observer->RowsBegin(*FWorksheet, estimatedLines > 0 ? estimatedLines - 1 : -1, width - 1,
                            TsTextRowsPart);
    }
    TsWorksheet::TRowFault fault;
    const bool faulty = wider() || unclosedCol >= 0 || cutLine;
    size_t from = 0;
    for (int64_t col = 0; col < fields; ++col) {
      const size_t to = fieldEnds[static_cast<size_t>(col)];
      const std::string_view text(line.data() + from, to - from);
      from = to;
      if (row > 0 && col >= width) fault.Extra.emplace_back(text);
      if (!text.empty()) ReadCellValue(row, col, text);
    }
    if (faulty) noteFault(fault);
    if (observer && row <= MaxPosition) {
      observer->RowRead(*FWorksheet, static_cast<uint32_t>(row), static_cast<uint32_t>(row));
      KeepTextsOfHeldRows();
    }
    line.clear();
    fieldEnds.clear();
    replacedInLine = false;
    lineFields = 0;
    unclosedCol = -1;
    if (line.capacity() > 1 << 20) std::string().swap(line); // keep no huge buffer
  };
  // Without an import taking the rows, nothing waits for the model: each field is stored as soon
  // as it is read, straight from the parser's chunk, and a line's faulty extra fields are kept as
  // they pass.
  TsWorksheet::TRowFault lineFault;
  auto endLine = [&] {
    if (row == 0) width = lineFields;
    if (wider() || unclosedCol >= 0 || cutLine) noteFault(lineFault);
    lineFault.Extra.clear();
    lineFields = 0;
    unclosedCol = -1;
  };
  // A first line with more fields than a sheet has columns is no table: the file is refused
  // before a field past the limit is read. A later one fails as its own row.
  auto refuseWidth = [&] {
    throw ESpreadsheetReader("Line 1 of " + (FFileName.empty() ? std::string("this CSV file") : FFileName) +
                             " has more than " + std::to_string(MaxFieldsPerLine) +
                             " fields, the most a line of a CSV file may have: it is not read.");
  };
  auto storeField = [&](int64_t col, std::string_view text) __attribute__((always_inline)) {
    if (++lineFields > MaxFieldsPerLine) {
      if (row == 0) refuseWidth();
      return;
    }
    if (row > 0 && col >= width) lineFault.Extra.emplace_back(text);
    if (!text.empty()) ReadCellValue(row, col, text);
  };
  int64_t nulFields = 0, firstNulRow = 0;
  std::string cleaned, converted;
  {
    TsModelReleased released(observer);
    bool any = false;
    // One field of the line being read, as the parser hands it out.
    auto takeField = [&](int64_t col, std::string_view raw) __attribute__((always_inline)) {
      if (observer && ++lineFields > MaxFieldsPerLine) {
        if (row == 0) refuseWidth();
        return;
      }
      if (raw.empty()) {
        if (observer)
          fieldEnds.push_back(line.size());
        else
          storeField(col, raw);
        return;
      }
      if (decoded && decoded->Replaced()) replacedInLine = true;
      // A NUL byte would end the text in the layers below: it becomes U+FFFD, and the log says so.
      if (parser.SeenNul() && raw.find('\0') != std::string_view::npos) {
        if (nulFields++ == 0) firstNulRow = row;
        cleaned.clear();
        for (char c : raw)
          if (c == '\0')
            cleaned += "\xEF\xBF\xBD";
          else
            cleaned += c;
        raw = cleaned;
      }
      const bool unchanged = (asciiUnchanged && IsAscii(raw)) || converter.IsUnchanged(raw);
      if (!observer) {
        if (unchanged) {
          if (replacedInLine) warn();
          storeField(col, raw);
          return;
        }
        converted.clear();
        if (converter.AppendUtf8(raw, converted) || replacedInLine) warn();
        storeField(col, converted);
        return;
      }
      // A huge field (it may be as large as the file) is stored at once rather than copied,
      // unless it is one of a faulty line's extra fields, which are kept as copies anyway.
      if (unchanged && raw.size() > HugeField && !(width >= 0 && col >= width)) {
        {
          TsModelHeld held(observer);
          ReadCellValue(row, col, raw);
        }
        fieldEnds.push_back(line.size());
        return;
      }
      if (unchanged)
        line.append(raw);
      else if (converter.AppendUtf8(raw, line))
        replacedInLine = true;
      fieldEnds.push_back(line.size());
    };
    auto nextLine = [&](int64_t next) {
      if (observer)
        storeLine();
      else
        endLine();
      row = next;
    };
    for (;;) {
      // Most lines lie whole in the parser's chunk and are split in one go.
      if (parser.TakeLine()) {
        nextLine(parser.CurrentRow());
        std::span<const std::string_view> fields = parser.LineFields();
        // A line without NULs that reads as it is (ASCII, or valid UTF-8 in a UTF-8 encoding):
        // each field goes to its cell as the parser hands it out, with the checks that hold for
        // the whole line made once.
        if (Shortcuts && !observer && !decoded && !parser.SeenNul() &&
            (parser.LineAscii() ? asciiUnchanged : lineUnchanged(parser.LineText()))) {
          const int64_t n = static_cast<int64_t>(fields.size());
          lineFields += n;
          // Lines taken whole come after the first: one past the limit fails as its own row.
          if (n > MaxFieldsPerLine) fields = fields.first(MaxFieldsPerLine);
          if (row > 0 && n > width)
            for (size_t k = static_cast<size_t>(std::max<int64_t>(width, 0)); k < fields.size(); ++k)
              lineFault.Extra.emplace_back(fields[k]);
          // The fields are all looked at before the first is stored (see LookAtLine).
          if (FKnownTexts.empty()) {
            ReadLineValues(row, fields, nullptr);
            continue;
          }
          LookAtLine(fields);
          ReadLineValues(row, fields, FLooks.data());
          continue;
        }
        for (size_t k = 0; k < fields.size(); ++k)
          takeField(static_cast<int64_t>(k), fields[k]);
        continue;
      }
      if (!parser.ParseNextCell()) break;
      if (parser.CurrentRow() != row) nextLine(parser.CurrentRow());
      any = true;
      if (parser.CellUnclosed()) unclosedCol = parser.CurrentCol();
      takeField(parser.CurrentCol(), parser.CurrentCell());
    }
    // A file that changed while it was read: its last line may be cut short where the file ended.
    const std::string change = FFile ? FileChange(*FFile, FFileBefore) : std::string();
    if (!change.empty()) {
      book->NoteLog.push_back("Warning: the file changed while it was read (" + change +
                              "): its rows are those read, which may not be what it holds now. Import it "
                              "again once nothing writes to it.");
      cutLine = parser.EndedInLine();
    }
    if (any) {
      if (observer)
        storeLine();
      else
        endLine();
    }
  }
  if (decoded && decoded->Replaced()) warn();
  if (nulFields > 0)
    book->AddErrorMsgFmt(
        "NUL bytes in %lld fields of this CSV file were replaced by U+FFFD (the first: line %lld).",
        static_cast<long long>(nulFields), static_cast<long long>(firstNulRow + 1));
  faults.Tell(book->NoteLog);
}

// While rows are handed to an import and let go as it takes them, the texts of the rows let go
// would still fill the pool: once it holds many more texts than the sheet has cells, the pool is
// rebuilt with the texts of the cells still held. When nothing is let go (the whole file is
// kept), the next look comes after the pool has doubled, so the rebuilds cost no more than one.
void TsCSVReader::KeepTextsOfHeldRows() {
  auto* book = static_cast<TsWorkbook*>(FWorkbook);
  TsStringPool& pool = book->Strings();
  if (pool.Count() < FKeepTextsAt) return;
  size_t cells = 0;
  for (int i = 0; i < book->GetWorksheetCount(); ++i)
    cells += book->GetWorksheetByIndex(i)->Cells.Count();
  if (cells * 2 > pool.Count()) {
    FKeepTextsAt = pool.Count() * 2;
    return;
  }
  std::unordered_map<uint32_t, uint32_t> ids; // old handle -> new handle
  std::vector<std::pair<uint32_t, std::string>> texts;
  auto forEachCell = [&](auto&& visit) {
    for (int i = 0; i < book->GetWorksheetCount(); ++i) {
      const auto& map = book->GetWorksheetByIndex(i)->Cells.Map();
      for (auto p = map.First(); p.Valid(); p = std::remove_reference_t<decltype(map)>::Next(p))
        if (p.Value()->TextId != 0) visit(*p.Value());
    }
  };
  forEachCell([&](TCell& cell) {
    if (ids.try_emplace(cell.TextId, 0).second) texts.emplace_back(cell.TextId, pool.Get(cell.TextId));
  });
  pool.Clear();
  for (const auto& [old, text] : texts)
    ids[old] = pool.Intern(text);
  forEachCell([&](TCell& cell) { cell.TextId = ids[cell.TextId]; });
  // The repeated-text table points into the pool that was cleared.
  std::fill(FKnownTexts.begin(), FKnownTexts.end(), KnownText{});
  FKnownStored = 0;
  FKeepTextsAt = std::max(pool.Count() * 2, pool.Count() + CSVParams().PoolTextsBeforeKeeping);
}

void TsCSVReader::PrepareShortcuts() {
  FShortcutCount = 0;
  const TsCSVParams& settings = CSVParams();
  FDetect = settings.DetectContentType;
  FTrueText = settings.TrueText;
  FFalseText = settings.FalseText;
  bool same = false;
  FExactFalse = !IsBoolValue(FFalseText, FTrueText, FTrueText, same);
  FTrueKey = FTrueText.size() <= 8 ? ShortKey(FTrueText) : 0;
  FFalseKey = FFalseText.size() <= 8 ? ShortKey(FFalseText) : 0;
  const char decimal = FFormatSettings.DecimalSeparator, thousands = FFormatSettings.ThousandSeparator;
  FShownDecimal = FWorkbook->FormatSettings.DecimalSeparator;
  FYearFirst = YearComesFirst(FFormatSettings);
  auto plainChar = [&](char c) { return IsDigit(c) || c == '-' || c == decimal; };
  // The shortcut knows the general recognisers' result only where the field cannot be taken for
  // anything but a plain number: the decimal separator is no digit or sign, a thousands
  // separator would not reject it, no currency symbol is spelt with its characters, and a new
  // cell shows its number in the general format.
  bool sound = Shortcuts && CSVParams().DetectContentType && static_cast<unsigned char>(decimal) > ' ' &&
               !IsDigit(decimal) && decimal != '-' && decimal != '%' &&
               (thousands == decimal || (!IsDigit(thousands) && thousands != '-'));
  for (const std::string& symbol : CurrencySymbols())
    if (std::all_of(symbol.begin(), symbol.end(), plainChar)) sound = false;
  auto* book = static_cast<TsWorkbook*>(FWorkbook);
  const TsNumFormatParams* general =
      book->GetNumberFormat(book->GetPointerToCellFormat(0)->NumberFormatIndex);
  if (general && !general->Sections.empty()) sound = false;
  FNumberShortcut = sound;
  // At most KnownTextSlots entries: a column of distinct texts overwrites them rather than grows them.
  FKnownTexts.assign(Shortcuts && CSVParams().DetectContentType ? 64 : 0, KnownText{});
  FKnownStored = 0;
  FKeepTextsAt = settings.PoolTextsBeforeKeeping;
  FBoolShown[0].clear();
  FBoolShown[1].clear();
}

// Inline: it follows every new text, and its growth is rare.
[[gnu::always_inline]] inline void TsCSVReader::Remember(KnownText& slot, uint32_t hash, uint32_t id,
                                                         const char* stored) {
  // An entry found again since it was stored gets a second chance, so that the repeated texts
  // of one column survive a column of distinct ones.
  if (slot.Id != 0 && (slot.Hash & 1)) {
    slot.Hash &= ~1u;
    return;
  }
  slot = KnownText{hash & ~1u, id, stored};
  if (++FKnownStored > FKnownTexts.size() / 2) GrowKnownTexts();
}

// The table starts small, for the small files, and grows (forgetting) while it fills.
void TsCSVReader::GrowKnownTexts() {
  if (FKnownTexts.size() >= KnownTextSlots) return;
  FKnownTexts.assign(FKnownTexts.size() * 4, KnownText{});
  FKnownStored = 0;
}

[[gnu::always_inline]] inline void TsCSVReader::LookAt(std::string_view text, TFieldLook& look) {
  TPlainField plain = TPlainField::Unknown;
  if (FNumberShortcut && !text.empty())
    plain = ClassifyPlainNumber(text, FFormatSettings.DecimalSeparator, FShownDecimal, look.Number);
  look.Plain = static_cast<uint8_t>(plain);
  if (plain == TPlainField::Unknown) {
    look.Hash = TsStringPool::HashOf(text);
    __builtin_prefetch(&FKnownTexts[look.Hash & (FKnownTexts.size() - 1)]);
    static_cast<TsWorkbook*>(FWorkbook)->Strings().Prefetch(look.Hash);
  }
}

void TsCSVReader::LookAtLine(std::span<const std::string_view> fields) {
  if (FLooks.size() < fields.size()) FLooks.resize(fields.size());
  // The settings in locals: the looks written below could alias the reader's members for all the
  // compiler knows, which would reload them for every field.
  const bool numbers = FNumberShortcut;
  const char decimal = FFormatSettings.DecimalSeparator, shown = FShownDecimal;
  const KnownText* const known = FKnownTexts.data();
  const size_t knownMask = FKnownTexts.size() - 1;
  const TsStringPool& pool = static_cast<TsWorkbook*>(FWorkbook)->Strings();
  TFieldLook* look = FLooks.data();
  for (const std::string_view f : fields) {
    TPlainField plain = TPlainField::Unknown;
    double number = 0;
    if (numbers && !f.empty()) plain = ClassifyPlainNumber(f, decimal, shown, number);
    look->Number = number;
    look->Plain = static_cast<uint8_t>(plain);
    if (plain == TPlainField::Unknown) {
      const uint32_t hash = TsStringPool::HashOf(f);
      look->Hash = hash;
      __builtin_prefetch(known + (hash & knownMask));
      pool.Prefetch(hash);
    }
    ++look;
  }
  // The texts of the repeated-text entries those fields will be compared with: the entries are
  // read here for all the fields at once, so that their misses overlap rather than come one
  // after another as the fields are stored.
  look = FLooks.data();
  for (size_t k = 0; k < fields.size(); ++k, ++look)
    if (look->Plain == static_cast<uint8_t>(TPlainField::Unknown)) {
      const KnownText& entry = known[look->Hash & knownMask];
      if (entry.Id != 0 && (entry.Hash | 1) == (look->Hash | 1))
        __builtin_prefetch(entry.Text - sizeof(uint32_t));
    }
}

void TsCSVReader::ReadCellValue(int64_t row, int64_t col, std::string_view text, const TFieldLook* look) {
  if (text.empty()) return;
  // A negative position is a huge one unsigned: one test each.
  if (static_cast<uint64_t>(row) > static_cast<uint64_t>(MaxPosition) ||
      static_cast<uint64_t>(col) > static_cast<uint64_t>(MaxPosition)) {
    if (!FSkippedCells) {
      FSkippedCells = true;
      FWorkbook->AddErrorMsg("Cells beyond the last possible row or column were skipped.");
    }
    return;
  }
  StoreFields(static_cast<uint32_t>(row), static_cast<uint32_t>(col), {&text, 1}, look);
}

void TsCSVReader::ReadLineValues(int64_t row, std::span<const std::string_view> fields,
                                 const TFieldLook* looks) {
  // A line past the last row, or wider than the last column, goes field by field, which skips
  // and reports the cells beyond.
  if (static_cast<uint64_t>(row) > static_cast<uint64_t>(MaxPosition) ||
      fields.size() > static_cast<uint64_t>(MaxPosition) + 1) {
    for (size_t k = 0; k < fields.size(); ++k)
      ReadCellValue(row, static_cast<int64_t>(k), fields[k], looks ? looks + k : nullptr);
    return;
  }
  StoreFields(static_cast<uint32_t>(row), 0, fields, looks);
}

// The one place the fields are stored from, so that the compiler makes one copy of the storing
// inline rather than one for each caller.
void TsCSVReader::StoreFields(uint32_t r, uint32_t c, std::span<const std::string_view> fields,
                              const TFieldLook* looks) {
  // Storing a field adds no row or column record, so the fields all see the same.
  const bool noRecords = FWorksheet->GetRowCount() == 0 && FWorksheet->GetColCount() == 0;
  for (const std::string_view text : fields) {
    if (!text.empty()) StoreField(r, c, text, noRecords, looks);
    ++c;
    if (looks) ++looks;
  }
}

// Inline: a call per field cost more than most of its fields' checks.
void TsCSVReader::StoreField(uint32_t r, uint32_t c, std::string_view text, bool noRecords,
                             const TFieldLook* look) {
  // A field is plain text: no markup, no references, no leading apostrophe convention. It
  // becomes a value only when that value shows as the field's text again, so that zip codes,
  // phone numbers and IDs ("00123", "+420123", "1e5") keep their form. No value shows as a
  // long text, so long fields skip the tests.
  if (!FDetect || text.size() > MaxValueTextLength) {
    FWorksheet->WriteText(FWorksheet->AddCell(r, c), text);
    return;
  }
  bool value = false;
  if (IsBool(text, value)) {
    WriteBool(FWorksheet->AddCell(r, c), text, value);
    return;
  }
  // What the shortcuts make of a field depends on the field alone, so it is worked out before
  // the cell exists: the repeated-text slot is on its way from memory while the cell is made.
  TPlainField plain = TPlainField::Unknown;
  double number = 0;
  uint32_t hash = 0;
  KnownText* known = nullptr;
  if (!FKnownTexts.empty()) {
    TFieldLook here;
    if (!look) {
      LookAt(text, here);
      look = &here;
    }
    plain = static_cast<TPlainField>(look->Plain);
    number = look->Number;
    hash = look->Hash;
    if (plain == TPlainField::Unknown) known = &FKnownTexts[hash & (FKnownTexts.size() - 1)];
  }
  // A new cell of the general format: what the recognisers make of a field depends on the field
  // alone. A cell appended past the others of a sheet without row and column records (a sheet of
  // a CSV file has none) is one.
  TCell* cell = FWorksheet->AppendNewCell(r, c);
  bool general = true;
  if (!cell) {
    cell = FWorksheet->AddCell(r, c);
    // Without row and column records a cell's own format is its effective one, and the look-up
    // is spared.
    general = cell->FormatIndex == 0 && (noRecords || FWorksheet->GetEffectiveCellFormatIndex(cell) == 0);
  }
  if (FKnownTexts.empty() || !general) {
    WriteRecognised(cell, text, nullptr, 0);
    return;
  }
  if (plain != TPlainField::Unknown) {
    if (plain == TPlainField::Number)
      FWorksheet->WriteNumber(cell, number);
    else
      FWorksheet->WriteText(cell, text);
    ++FShortcutCount;
    return;
  }
  // A field that was text once is text again: the recognisers, and the markup reading of their
  // text result, are skipped for the repeated texts of a column.
  const uint32_t marked = hash | 1; // the lowest bit marks an entry found again
  if (known->Id != 0 && (known->Hash | 1) == marked && TsStringPool::SameTextAt(known->Text, text)) {
    known->Hash = marked;
    FWorksheet->WritePooledText(cell, known->Id);
    ++FShortcutCount;
    return;
  }
  // Most other fields are new texts: their slot in the pool is on its way (LookAt).
  TsStringPool& pool = static_cast<TsWorkbook*>(FWorkbook)->Strings();
  // A text that no recogniser takes is stored as it is, without the markup reading whose
  // result the text would replace; one that a recogniser takes is written from its reading.
  if (!IsPlain(text)) {
    WriteRecognised(cell, text, known, hash);
    return;
  }
  TsSpelling& spelling = FSpelling;
  const TsSpelledValue kind = Spell(text, spelling);
  if (kind == TsSpelledValue::None) {
    const char* stored;
    const uint32_t id = pool.Intern(text, hash, stored);
    FWorksheet->WritePooledText(cell, id);
    ++FShortcutCount;
    Remember(*known, marked, id, stored);
    return;
  }
  const uint32_t format = cell->FormatIndex;
  FOwned.assign(text);
  FWorksheet->WriteSpelledValue(cell, FOwned, FFormatSettings, spelling, kind);
  KeepIfShownAlike(cell, text, format, known, hash);
}

// The general way: the recognisers read the field, and their value stays where it shows as the
// field again.
void TsCSVReader::WriteRecognised(TCell* cell, std::string_view text, KnownText* known, uint32_t hash) {
  const uint32_t format = cell->FormatIndex;
  FOwned.assign(text);
  FWorksheet->WriteCellValueAsString(cell, FOwned, FFormatSettings);
  KeepIfShownAlike(cell, text, format, known, hash);
}

void TsCSVReader::KeepIfShownAlike(TCell* cell, std::string_view text, uint32_t format, KnownText* known,
                                   uint32_t hash) {
  if (cell->ContentType != cctText && cell->ContentType != cctEmpty && FWorksheet->ReadAsText(cell) == text)
    return;
  cell->FormatIndex = format;
  if (!known) {
    FWorksheet->WriteText(cell, text);
    return;
  }
  TsStringPool& pool = static_cast<TsWorkbook*>(FWorkbook)->Strings();
  const char* stored;
  const uint32_t id = pool.Intern(text, hash, stored);
  FWorksheet->WritePooledText(cell, id);
  Remember(*known, hash | 1, id, stored);
}

// A Boolean stays one where it shows as the field again. How a Boolean shows depends on its value
// alone, so with the shortcuts each value is shown once per read.
void TsCSVReader::WriteBool(TCell* cell, std::string_view text, bool value) {
  const uint32_t format = cell->FormatIndex;
  FWorksheet->WriteBoolValue(cell, value);
  std::string& shown = FBoolShown[value];
  if (shown.empty() || !Shortcuts) shown = FWorksheet->ReadAsText(cell);
  if (shown == text) return;
  cell->FormatIndex = format;
  FWorksheet->WriteText(cell, text);
}

// SpellValue into a record used again from field to field, so that its texts keep their buffers;
// most texts are ruled out from their bytes without a copy.
TsSpelledValue TsCSVReader::Spell(std::string_view text, TsSpelling& spelling) {
  spelling.Percent = false;
  spelling.Value = 0;
  spelling.Symbol.clear();
  spelling.Mixed = false;
  spelling.Digits = 0;
  return SpellValueIfAny(text, FFormatSettings, FYearFirst, spelling);
}

// The Boolean texts as the file spells them usually; any other case goes the general way.
bool TsCSVReader::IsBoolText(std::string_view text, bool& value) const {
  if (text == FTrueText) {
    value = true;
    return true;
  }
  if (FExactFalse && text == FFalseText) {
    value = false;
    return true;
  }
  // A digit is its own lower case in every locale: most numbers of the right length stop here.
  if (IsDigit(text[0]) && text[0] != FTrueText[0] && text[0] != FFalseText[0]) return false;
  return IsBoolValue(std::string(text), FTrueText, FFalseText, value);
}

// A field whose text result would be the same without its markup reading: one without
// markup or entities and without the leading apostrophe that marks a text.
bool TsCSVReader::IsPlain(std::string_view text) {
  return text[0] != '\'' && !HoldsEither(text, '<', '&');
}

void RegisterCSVFormat() {
  static const TsSpreadWriterClassInfo writer{"TsCSVWriter"};
  CSVParams(); // the settings exist before the first read
  sfidCSV = RegisterSpreadFormat(sfCSV, SpreadReaderClass<TsCSVReader>("TsCSVReader"), &writer, "CSV", "CSV",
                                 {".csv", ".txt"});
}
