#include "spreadsheet/readers/CSVReader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/Log.h"
#include "core/Logger.h"

#include "platform/encoding/TextConverter.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/NumRecognition.h"
#include "spreadsheet/SpreadFormatRegistry.h"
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

// UTF-16 text of a stream as UTF-8, decoded piece by piece as the parser asks for it. Only
// rewinding is supported, which is all the parser does; a byte-order mark is skipped.
class TUtf16Stream : public TStream {
public:
  TUtf16Stream(TStream& source, bool littleEndian) : FSource(source), FLittleEndian(littleEndian) {}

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
    if (origin == TSeekOrigin::soBeginning && offset == 0) {
      FSource.SetPosition(0);
      FIn.clear();
      FOut.clear();
      FOutPos = 0;
      FPosition = 0;
      FAtStart = true;
      FSourceDone = false;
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
      if (FAtStart && in.size() >= 2) {
        if (in.substr(0, 2) == (FLittleEndian ? "\xFF\xFE" : "\xFE\xFF")) in.remove_prefix(2);
        FAtStart = false;
      }
      size_t used = platform::encoding::AppendUtf16Piece(in, FLittleEndian, FSourceDone, FOut, FReplaced);
      FIn.erase(0, FIn.size() - (in.size() - used));
    }
    return true;
  }

  static constexpr size_t PieceSize = 64 * 1024;
  TStream& FSource;
  bool FLittleEndian;
  bool FAtStart = true;
  bool FSourceDone = false;
  bool FReplaced = false;
  std::string FIn, FOut;
  size_t FOutPos = 0;
  int64_t FPosition = 0;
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

  stream.SetPosition(0);
  int64_t size = stream.GetSize();
  std::string sample(static_cast<size_t>(std::clamp<int64_t>(size, 0, 1000)), '\0');
  if (!sample.empty()) stream.ReadBuffer(sample.data(), static_cast<int64_t>(sample.size()));
  std::string encoding = settings.Encoding, reason = "set in the settings";
  if (encoding.empty()) encoding = platform::encoding::GuessEncoding(sample, &reason);
  if (encoding.empty()) encoding = "utf8";
  platform::encoding::TextConverter converter(encoding);
  TLog::GetGlobalLogger()->Info("CSV text read as " + converter.Name() + ": " + reason);

  FWorksheet = book->AddWorksheet(FWorksheetName, true);

  // The delimiter, quote and line-break bytes of two-byte text are not single bytes: such text
  // is decoded before it is split.
  std::unique_ptr<TUtf16Stream> decoded;
  if (converter.Name() == "ucs2le" || converter.Name() == "ucs2be") {
    decoded = std::make_unique<TUtf16Stream>(stream, converter.Name() == "ucs2le");
    converter = platform::encoding::TextConverter("utf8");
  }

  TCSVParser parser;
  parser.Delimiter = settings.Delimiter;
  // A line break inside a quoted field arrives as the file holds it (LineEnding stays empty).
  parser.QuoteChar = settings.QuoteChar;
  parser.SetSource(decoded ? static_cast<TStream*>(decoded.get()) : &stream);
  bool replaced = false;
  std::string text;
  auto warn = [&] {
    if (replaced) return;
    replaced = true;
    book->AddErrorMsgFmt("Bytes that are not valid in the encoding \"%s\" were replaced by U+FFFD.",
                         (decoded ? encoding : converter.Name()).c_str());
  };
  while (parser.ParseNextCell()) {
    const std::string& raw = parser.CurrentCellText();
    if (raw.empty()) continue;
    if (decoded && decoded->Replaced()) warn();
    // Valid UTF-8 is stored as it is, without a copy (a field may be as large as the file).
    if (converter.IsUnchanged(raw)) {
      ReadCellValue(parser.CurrentRow(), parser.CurrentCol(), raw);
      continue;
    }
    text.clear();
    if (converter.AppendUtf8(raw, text)) warn();
    ReadCellValue(parser.CurrentRow(), parser.CurrentCol(), text);
    if (text.capacity() > 1 << 20) std::string().swap(text); // keep no huge buffer
  }
  if (decoded && decoded->Replaced()) warn();
}

void TsCSVReader::ReadCellValue(int64_t row, int64_t col, const std::string& text) {
  if (text.empty()) return;
  if (row < 0 || col < 0 || row > MaxPosition || col > MaxPosition) {
    if (!FSkippedCells) {
      FSkippedCells = true;
      FWorkbook->AddErrorMsg("Cells beyond the last possible row or column were skipped.");
    }
    return;
  }
  const TsCSVParams& settings = CSVParams();
  TCell* cell = FWorksheet->AddCell(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
  // A field is plain text: no markup, no references, no leading apostrophe convention. It
  // becomes a value only when that value shows as the field's text again, so that zip codes,
  // phone numbers and IDs ("00123", "+420123", "1e5") keep their form. No value shows as a
  // long text, so long fields skip the tests.
  if (settings.DetectContentType && text.size() <= MaxValueTextLength) {
    const uint32_t format = cell->FormatIndex;
    bool value = false;
    if (IsBoolValue(text, settings.TrueText, settings.FalseText, value))
      FWorksheet->WriteBoolValue(cell, value);
    else
      FWorksheet->WriteCellValueAsString(cell, text, FFormatSettings);
    if (cell->ContentType != cctText && cell->ContentType != cctEmpty && FWorksheet->ReadAsText(cell) == text)
      return;
    cell->FormatIndex = format;
  }
  FWorksheet->WriteText(cell, text);
}

void RegisterCSVFormat() {
  static const TsSpreadWriterClassInfo writer{"TsCSVWriter"};
  CSVParams(); // the settings exist before the first read
  sfidCSV = RegisterSpreadFormat(sfCSV, SpreadReaderClass<TsCSVReader>("TsCSVReader"), &writer, "CSV", "CSV",
                                 {".csv", ".txt"});
}
