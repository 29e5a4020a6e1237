#include "spreadsheet/readers/CSVReader.h"

#include <algorithm>
#include <memory>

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
  TsCustomSpreadReader::ReadFromFile(fileName, password, params);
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
  std::string encoding =
      settings.Encoding.empty() ? platform::encoding::GuessEncoding(sample) : settings.Encoding;
  if (encoding.empty()) encoding = "utf8";
  platform::encoding::TextConverter converter(encoding);

  FWorksheet = book->AddWorksheet(FWorksheetName, true);

  TCSVParser parser;
  parser.Delimiter = settings.Delimiter;
  parser.LineEnding = CSVLineEndingText(settings.LineEnding);
  parser.QuoteChar = settings.QuoteChar;
  parser.SetSource(&stream);
  bool replaced = false;
  std::string text;
  while (parser.ParseNextCell()) {
    const std::string& raw = parser.CurrentCellText();
    if (raw.empty()) continue;
    text.clear();
    if (converter.AppendUtf8(raw, text) && !replaced) {
      replaced = true;
      book->AddErrorMsgFmt("Bytes that are not valid in the encoding \"%s\" were replaced by U+FFFD.",
                           converter.Name().c_str());
    }
    ReadCellValue(parser.CurrentRow(), parser.CurrentCol(), text);
  }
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
  if (!settings.DetectContentType) {
    FWorksheet->WriteText(cell, text);
    return;
  }
  bool value = false;
  if (IsBoolValue(text, settings.TrueText, settings.FalseText, value)) {
    FWorksheet->WriteBoolValue(cell, value);
    return;
  }
  FWorksheet->WriteCellValueAsString(cell, text, FFormatSettings);
}

void RegisterCSVFormat() {
  static const TsSpreadWriterClassInfo writer{"TsCSVWriter"};
  CSVParams(); // the settings exist before the first read
  sfidCSV = RegisterSpreadFormat(sfCSV, SpreadReaderClass<TsCSVReader>("TsCSVReader"), &writer, "CSV", "CSV",
                                 {".csv", ".txt"});
}
