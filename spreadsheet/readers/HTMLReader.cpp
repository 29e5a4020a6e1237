/*
 * Reads HTML pages into a workbook, turning each table element into a worksheet, or only the one
 * picked by the shared TableIndex parameter. ReadFromStream or ReadFromStrings joins the input
 * into one text and runs THTMLTableParser over it, which hands every tag to TagFound and every
 * text chunk to TextFound. Tags steer shared state: table depth and counter, current row and
 * column, the cell's text, format and font runs, and the stack of fonts saved by OpenFont and
 * restored by PopAndRestore. A closing td or th calls StoreCell, which skips positions covered by
 * earlier merged ranges, writes the cell and, when enabled, turns its text into a number, date or
 * Boolean.
 */
#include "spreadsheet/readers/HTMLReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "platform/encoding/TextConverter.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/StringList.h"
#include "spreadsheet/CellReference.h"
#include "spreadsheet/HTMLAnalyzer.h"
#include "spreadsheet/NumRecognition.h"
#include "spreadsheet/ReadObserver.h"
#include "spreadsheet/SpreadFormatRegistry.h"
#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"

// Holds sfidUnknown until RegisterHTMLFormat stores the id the registry returns.
int32_t sfidHTML = sfidUnknown;

namespace {

// Browsers cap spans at these; larger values are typing errors or hostile.
constexpr int64_t MaxColSpan = 1000;
// Stored spans are one less than these caps; ReadSpans clamps the attribute values to them.
constexpr int64_t MaxRowSpan = 65534;
// The largest row or column index a cell is written at, one below the largest 32-bit unsigned
// value, so every accepted position fits the uint32_t casts in StoreCell; merged ranges are
// clamped to it too.
constexpr int64_t MaxPosition = 0xFFFFFFFEll;
// Each table is a sheet: a page of tables nested without end would make a sheet for every level
// (and an empty first one). As deep as the XML reading lets elements nest, far deeper than pages
// nest their tables.
constexpr int32_t MaxTableNesting = 256;

// The shared parameters start from the format settings InitFormatSettings fills in; the other
// fields keep their defaults.
TsHTMLParams MakeHTMLParams() {
  TsHTMLParams params;
  InitFormatSettings(params.FormatSettings);
  return params;
}

// rfind from position 0 can only match at the start, so this tests a prefix without scanning the
// whole string.
bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

bool IsHTMLWhiteSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "é" is two bytes and counts
// once. Run positions are 1-based code point indexes built from this count.
size_t CodePointCount(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

} // namespace

// One parameter set for the whole process, built on first use; readers take the table choice,
// content detection and Boolean texts from it.
TsHTMLParams& HTMLParams() {
  static TsHTMLParams params = MakeHTMLParams();
  return params;
}

// Maps a charset label that the caller has already lowercased to the converter's encoding name.
// Labels must match exactly, with no trimming; an unknown label gives an empty string and callers
// then keep their current encoding.
std::string HTMLCharsetToEncoding(const std::string& label) {
  static const std::map<std::string, std::string> table = [] {
    std::map<std::string, std::string> t;
    // A label given to add twice keeps the encoding from the later call.
    auto add = [&](const char* enc, std::initializer_list<const char*> names) {
      for (const char* n : names)
        t[n] = enc;
    };
    add("utf8", {"utf-8", "unicode-1-1-utf-8", "utf8"});
    add("cp1250", {"cp1250", "windows-1250", "x-cp1250"});
    add("cp1251", {"cp1251", "windows-1251", "x-cp1251"});
    add("cp1253", {"cp1253", "windows-1253", "x-cp1253"});
    add("cp1255", {"cp1255", "windows-1255", "x-cp1255"});
    add("cp1256", {"cp1256", "windows-1256", "x-cp1256"});
    add("cp1257", {"cp1257", "windows-1257", "x-cp1257"});
    add("cp1258", {"cp1258", "windows-1258", "x-cp1258"});
    add("cp1252", {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1",
                   "iso-ir-100", "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1",
                   "us-ascii", "windows-1252", "x-cp1252"});
    add("cp1254", {"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599", "iso_8859-9",
                   "iso_8859-9:1989", "l5", "latin5", "windows-1254", "x-cp1254"});
    add("cp866", {"866", "cp866", "csibm866", "ibm866"});
    add("cp874", {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"});
    add("iso88592", {"csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2",
                     "iso_8859-2:1987", "l2", "latin2"});
    add("iso885915", {"csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"});
    add("macintosh", {"csmacintosh", "mac", "macintosh", "x-mac-roman"});
    add("koi8r", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"});
    add("ucs2be", {"utf-16be"});
    add("ucs2le", {"utf-16", "utf-16le"});
    return t;
  }();
  auto it = table.find(label);
  return it == table.end() ? std::string() : it->second;
}

// Forwards the parser's text and tag callbacks to the reader it does not own, so the reader must
// outlive the parse.
class THTMLTableParser : public THTMLParser {
public:
  THTMLTableParser(TsHTMLReader* reader, std::string text) : THTMLParser(std::move(text)), FReader(reader) {}

protected:
  void FoundText(const std::string& text) override { FReader->TextFound(text); }
  void FoundTag(const std::string& upperTag, const std::string& actualTag) override {
    FReader->TagFound(upperTag, actualTag);
  }

private:
  TsHTMLReader* FReader;
};

// Sniffs at most the first 512 bytes and puts the stream back at position 0 afterwards. A UTF-8
// byte order mark and leading white space are skipped, then the text must begin with one of four
// starts, ignoring ASCII case: "  <HTML>" matches, a file opening with a comment does not.
bool TsHTMLReader::CheckFileFormat(TStream& stream) {
  char head[512];
  stream.SetPosition(0);
  const int64_t n = stream.Read(head, sizeof head);
  stream.SetPosition(0);
  if (n <= 0) return false;
  std::string_view s(head, static_cast<size_t>(n));
  if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  for (std::string_view start : {"<!doctype html", "<html", "<table", "<meta"}) {
    // Input shorter than a start cannot match it.
    if (s.size() < start.size()) continue;
    bool same = true;
    for (size_t i = 0; i < start.size() && same; ++i) {
      char c = s[i];
      // Only ASCII capitals are folded; the starts themselves are lowercase.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == start[i];
    }
    if (same) return true;
  }
  return false;
}

// Format settings come from the shared parameters, then the workbook's own settings replace them;
// the current font begins as the workbook's default font.
TsHTMLReader::TsHTMLReader(TsBasicWorkbook* workbook) : TsCustomSpreadReader(workbook) {
  FFormatSettings = HTMLParams().FormatSettings;
  if (workbook) ReplaceFormatSettings(FFormatSettings, workbook->FormatSettings);
  if (auto* book = dynamic_cast<TsWorkbook*>(workbook))
    if (const TsFont* f = book->GetDefaultFont()) FCurrFont = *f;
}

TsHTMLReader::~TsHTMLReader() = default;

// Password and stream parameters play no part. A stream that is not a memory stream is copied into
// one first, so the bytes can be scanned by index.
void TsHTMLReader::ReadFromStream(TStream& stream, const std::string&, TsStreamParams) {
  auto* book = static_cast<TsWorkbook*>(FWorkbook);
  // A file is read into memory whole already: its bytes are taken as they are.
  TMemoryStream copy;
  const auto* memory = dynamic_cast<const TMemoryStream*>(&stream);
  if (!memory) {
    stream.SetPosition(0);
    copy.CopyFrom(stream, stream.GetSize());
    memory = &copy;
  }
  // The text as ReadFromStrings joins a file's lines (each line break CR LF, none after the last
  // line), made in one pass that a stop ends rather than through a list of every line.
  const std::string& raw = memory->Bytes();
  // Reserves a little beyond the raw size, since a lone LF or CR grows to CR LF.
  std::string text;
  text.reserve(raw.size() + raw.size() / 16);
  size_t start = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    // When the low 20 bits of i are zero (the first byte and every further 1,048,576 bytes), the
    // read observer gets a chance to stop the read.
    if ((i & 0xFFFFF) == 0) TsCheckStillWanted(book->ReadObserver);
    if (raw[i] != '\r' && raw[i] != '\n') continue;
    text.append(raw, start, i - start);
    // CR LF counts as one break and a lone CR or LF as one. Example: "a\nb\r\n" becomes "a\r\nb";
    // after the last break start equals the size, so no CR LF is appended.
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    start = i + 1;
    if (start < raw.size()) text += "\r\n";
  }
  text.append(raw, start, std::string::npos);
  THTMLTableParser parser(this, std::move(text));
  parser.Exec();
  // A page yielding no sheet still leaves the workbook with one sheet, plus an error message.
  if (book->GetWorksheetCount() == 0) {
    book->AddErrorMsg("Requested table not found, or no tables in html file");
    book->AddWorksheet("Dummy");
  }
}

// Joins lines with CR LF, like ReadFromStream, but adds no placeholder sheet when no table is
// found.
void TsHTMLReader::ReadFromStrings(const platform::rtl::StringList& lines, TsStreamParams) {
  std::string text;
  for (int i = 0; i < lines.Count(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  THTMLTableParser parser(this, std::move(text));
  parser.Exec();
}

// Looks up the attribute list of the tag parsed last; the pointer belongs to that list, so it is
// only used before the next Parse.
const TsHTMLAttr* TsHTMLReader::FindAttr(const char* name) const {
  int i = FAttrList.IndexOfName(name);
  return i >= 0 ? &FAttrList.GetItem(i) : nullptr;
}

// Keeps the reader's own font list free of duplicates: an equal font gives its existing index,
// otherwise a copy is appended. These indexes refer to FontList, not to the workbook's fonts.
int32_t TsHTMLReader::OwnFontIndex(const TsFont& font) {
  int i = FindFontInList(FontList, font.FontName, font.Size, font.Style, font.Color, font.Position);
  if (i >= 0) return i;
  FontList.push_back(std::make_unique<TsFont>(font));
  return static_cast<int32_t>(FontList.size() - 1);
}

// Starts a formatting run with the current font at the next code point position: with "ab" already
// in the cell the run begins at 3. If the last run begins there too, nothing was written under it,
// so its font is replaced rather than adding a second run.
void TsHTMLReader::StartRun() {
  auto first = static_cast<int32_t>(CodePointCount(FCellText) + 1);
  int32_t index = OwnFontIndex(FCurrFont);
  if (!FCellRuns.empty() && FCellRuns.back().FirstIndex == first)
    FCellRuns.back().FontIndex = index;
  else
    FCellRuns.push_back({first, index, -1});
}

// Saves the font in effect before a tag changes it, so that the matching closing tag can bring it
// back.
void TsHTMLReader::OpenFont() {
  FFontStack.Push(OwnFontIndex(FCurrFont));
}

// An index outside FontList leaves the current font as it is and starts no run; otherwise the
// saved font comes back and a run starts, so text after the closing tag uses it.
void TsHTMLReader::PopAndRestore() {
  int32_t index = FFontStack.Pop();
  if (index < 0 || static_cast<size_t>(index) >= FontList.size()) return;
  FCurrFont = *FontList[static_cast<size_t>(index)];
  StartRun();
}

// Every tag gives the read observer a chance to stop the read. Closing tags lower the table depth
// even outside the chosen table, so the nesting limit counts every table.
void TsHTMLReader::TagFound(const std::string& upper, const std::string& actual) {
  auto* book = static_cast<TsWorkbook*>(FWorkbook);
  TsCheckStillWanted(book->ReadObserver);
  if (upper.size() > 1 && upper[1] == '/') {
    if (upper == "</TABLE>" && FTableDepth > 0) --FTableDepth;
    EndTagFound(upper);
    return;
  }
  // A meta element anywhere sets the encoding used for all text that follows.
  if (StartsWith(upper, "<META")) {
    FAttrList.Parse(actual);
    ReadEncoding();
    return;
  }
  // Only a body tag with attributes matches; the font restarts from the workbook default before
  // they apply.
  if (StartsWith(upper, "<BODY ")) {
    if (const TsFont* f = book->GetDefaultFont()) FCurrFont = *f;
    FAttrList.Parse(actual);
    ApplyFontAttributes();
    return;
  }
  // Every table counts toward the depth limit and the counter. With a TableIndex of 0 or more,
  // only the table whose counter equals it makes a sheet; a negative index makes a sheet for each
  // table.
  if (StartsWith(upper, "<TABLE")) {
    if (++FTableDepth > MaxTableNesting)
      throw EHTMLReader("The HTML page nests tables deeper than " + std::to_string(MaxTableNesting) +
                        " levels, the most it may: it is not read.");
    ++FTableCounter;
    const TsHTMLParams& params = HTMLParams();
    if (params.TableIndex >= 0 && params.TableIndex != FTableCounter) return;
    FWorksheet = book->AddWorksheet("Table #" + std::to_string(int64_t(FTableCounter) + 1));
    // Merged ranges are tracked per table, since positions restart on each sheet.
    FMergesByCol.clear();
    FInTable = true;
    FCurrRow = -1;
    FCurrCol = -1;
    OpenFont();
    FAttrList.Parse(actual);
    ApplyFontAttributes();
    // The table's font becomes workbook font 0, which StoreCell treats as "no font of its own" for
    // cells using it.
    book->ReplaceFont(0, FCurrFont.FontName, FCurrFont.Size, FCurrFont.Style, FCurrFont.Color,
                      FCurrFont.Position);
    FCellFont = FCurrFont;
    return;
  }
  // Below this point only tags inside a table that is being read matter.
  if (!FInTable) return;
  // The column goes back to -1 so that the first cell's increment lands on column 0.
  if (upper == "<TR>" || upper == "<TR/>" || StartsWith(upper, "<TR ")) {
    ++FCurrRow;
    FCurrCol = -1;
    return;
  }
  bool th = upper == "<TH>" || upper == "<TH/>" || StartsWith(upper, "<TH ");
  // A cell starts with wrapped, vertically centred text and a clean format. Its attributes apply
  // in a fixed order: spans, background, borders, alignments, wrap, font. A th cell is then forced
  // bold and centred, overriding any align attribute.
  if (th || upper == "<TD>" || upper == "<TD/>" || StartsWith(upper, "<TD ")) {
    FInCell = true;
    if (FCurrRow < 0) FCurrRow = 0; // a cell before any row opens the first row
    ++FCurrCol;
    FCellText.clear();
    OpenFont();
    FCellFormat = TsCellFormat();
    FCellFormat.Include(uffWordWrap);
    FCellFormat.VertAlignment = vaCenter;
    FCellFormat.Include(uffVertAlign);
    FCellRuns.clear();
    FInComment = false;
    if (const TsFont* f = book->GetDefaultFont()) FCellFont = *f;
    FAttrList.Parse(actual);
    // A cell marked as text this way is never turned into a number, date or Boolean.
    FCellIsText = IsTextNumberFormat(FindAttr("sdnum"));
    ReadSpans();
    ReadBackgroundColor();
    ReadBorders();
    ReadHorAlign();
    ReadVertAlign();
    ReadWordWrap();
    ApplyFontAttributes();
    if (th) {
      FCurrFont.Style |= fssBold;
      FCellFormat.HorAlignment = haCenter;
      FCellFormat.Include(uffHorAlign);
    }
    // The cell's base font, used for the cell format whenever the runs do not cover the text from
    // its first character.
    FCellFont = FCurrFont;
    return;
  }
  if (FInCell) {
    // LibreOffice writes a cell's comment as a comment element beside its value.
    if (upper == "<COMMENT>" || StartsWith(upper, "<COMMENT ")) {
      FInComment = true;
      return;
    }
    CellContentTag(upper, actual);
  }
}

// Each opening tag handled through open saves the current font, changes it and starts a run at the
// current text position.
void TsHTMLReader::CellContentTag(const std::string& upper, const std::string& actual) {
  auto open = [&](auto change) {
    OpenFont();
    change();
    StartRun();
  };
  // A link gets a fixed font and keeps its href for StoreCell; when a cell holds several links,
  // the last href read is used.
  if (StartsWith(upper, "<A")) {
    open([&] {
      FCurrFont.FontName = "Arial";
      FCurrFont.Color = 0xFF0000;
      FCurrFont.Style = fssUnderline;
      FCurrFont.Position = fpNormal;
      FAttrList.Parse(actual);
      const TsHTMLAttr* href = FindAttr("href");
      FHRef = href ? href->Value : std::string();
    });
  } else if (upper == "<B>" || upper == "<STRONG>") {
    open([&] { FCurrFont.Style |= fssBold; });
  } else if (upper == "<I>" || upper == "<EM>") {
    open([&] { FCurrFont.Style |= fssItalic; });
  } else if (upper == "<U>" || upper == "<INS>") {
    open([&] { FCurrFont.Style |= fssUnderline; });
  } else if (upper == "<S>" || upper == "<DEL>") {
    open([&] { FCurrFont.Style |= fssStrikeOut; });
  } else if (upper == "<SUB>") {
    open([&] { FCurrFont.Position = fpSubscript; });
  } else if (upper == "<SUP>") {
    open([&] { FCurrFont.Position = fpSuperscript; });
  } else if (upper.size() > 2 && upper[1] == 'H' && upper[2] >= '1' && upper[2] <= '6') {
    static const struct {
      float size;
      TsFontStyles style;
    } heads[] = {{16, fssBold},   {14, fssBold}, {12, fssBold},
                 {12, fssItalic}, {10, fssBold}, {10, fssItalic}};
    open([&] {
      FCurrFont.Size = heads[upper[2] - '1'].size;
      FCurrFont.Style = heads[upper[2] - '1'].style;
    });
  } else if (StartsWith(upper, "<FONT ")) {
    open([&] {
      FAttrList.Parse(actual);
      ApplyFontAttributes();
    });
  } else if (StartsWith(upper, "<DIV ") || StartsWith(upper, "<SPAN ")) {
    open([&] {
      FAttrList.Parse(actual);
      ReadBackgroundColor();
      ReadBorders();
      ReadHorAlign();
      ReadVertAlign();
      ReadWordWrap();
      ApplyFontAttributes();
    });
  } else if (upper == "<BR>" || upper == "<BR/>" || StartsWith(upper, "<BR ")) {
    AppendLineBreak();
  } else if (upper == "<P>" || StartsWith(upper, "<P ")) {
    if (!FCellText.empty()) AppendLineBreak();
  }
}

// Closing tags outside a table being read are ignored.
void TsHTMLReader::EndTagFound(const std::string& upper) {
  if (!FInTable) return;
  if (upper == "</BODY>") PopAndRestore();
  // Leaving the table also restores the font saved when the table opened.
  if (upper == "</TABLE>") {
    FInTable = false;
    PopAndRestore();
    return;
  }
  if (!FInCell) return;
  if (upper == "</COMMENT>") {
    FInComment = false;
    return;
  }
  // The cell is stored first; then its saved font comes back without starting a run, since its
  // text is complete.
  if (upper == "</TD>" || upper == "</TH>") {
    StoreCell();
    FInCell = false;
    int32_t index = FFontStack.Pop();
    if (index >= 0 && static_cast<size_t>(index) < FontList.size())
      FCurrFont = *FontList[static_cast<size_t>(index)];
  } else if (upper == "</A>") {
    // No blank after the link text: the file's own white space separates it.
    PopAndRestore();
  } else if (upper == "</P>") {
    PopAndRestore();
    if (!FCellText.empty()) AppendLineBreak();
  } else if (upper == "</B>" || upper == "</STRONG>" || upper == "</I>" || upper == "</EM>" ||
             upper == "</U>" || upper == "</INS>" || upper == "</S>" || upper == "</DEL>" ||
             upper == "</SUB>" || upper == "</SUP>" || upper == "</FONT>" || upper == "</DIV>" ||
             upper == "</SPAN>" ||
             (upper.size() > 3 && upper[2] == 'H' && upper[3] >= '1' && upper[3] <= '9')) {
    PopAndRestore();
  }
}

// Only text inside a cell and outside its comment counts. Each chunk is converted from the current
// encoding to UTF-8; the first invalid bytes produce a single message for the whole read.
void TsHTMLReader::TextFound(const std::string& text) {
  if (!FInCell || FInComment) return;
  std::string utf8;
  platform::encoding::TextConverter converter(FEncoding);
  if (converter.AppendUtf8(text, utf8) && !FReplacedChars) {
    FReplacedChars = true;
    FWorkbook->AddErrorMsgFmt("Bytes that are not valid in the encoding \"%s\" were replaced by U+FFFD.",
                              converter.Name().c_str());
  }
  // With the chunks "a " and " b", the second loses its leading blank, giving "a b".
  std::string clean = CleanHTMLString(utf8);
  // White space collapses across chunks too, and nothing shows at the start of a line.
  if (!clean.empty() && clean[0] == ' ' &&
      (FCellText.empty() || FCellText.back() == ' ' || FCellText.back() == '\n'))
    clean.erase(0, 1);
  FCellText += clean;
}

// Trailing blanks are dropped before the break, and runs opened after them are pulled back: with
// "ab  " and a run starting at 5, the text becomes "ab", the run moves to 3, and "\n" takes
// position 3.
void TsHTMLReader::AppendLineBreak() {
  // White space before a line break does not show either.
  while (!FCellText.empty() && FCellText.back() == ' ')
    FCellText.pop_back();
  auto next = static_cast<int32_t>(CodePointCount(FCellText) + 1);
  for (auto& run : FCellRuns)
    run.FirstIndex = std::min(run.FirstIndex, next);
  FCellText += '\n';
}

// The range that covers (row, col). Ranges that cover the same row do not overlap, so it can
// only be the one with the nearest first column at or before col; ranges that ended above the
// row are dropped on the way.
const TsHTMLReader::TMergeSpan* TsHTMLReader::FindMerge(uint32_t row, uint32_t col) {
  for (;;) {
    // upper_bound finds the first range starting after col, so the one before it is the only
    // candidate. Example: a range over columns 2 to 4 and rows 0 to 1 covers (1, 3); asked at row
    // 2, it is erased and the search goes on.
    auto it = FMergesByCol.upper_bound(col);
    if (it == FMergesByCol.begin()) return nullptr;
    --it;
    const TMergeSpan& m = it->second;
    if (m.Row2 < row) {
      FMergesByCol.erase(it);
      continue;
    }
    return m.Row1 <= row && col <= m.Col2 ? &m : nullptr;
  }
}

// Skipped whitespace is ASCII and takes one byte, so lead, a byte count, also counts code points
// when runs are shifted: with lead 2, a run at 5 moves to 3 and runs inside the skipped part move
// to 1.
void TsHTMLReader::StoreCell() {
  auto* book = static_cast<TsWorkbook*>(FWorkbook);
  // White space at either end does not show: a cell holding only a line break (LibreOffice
  // writes one into every empty cell) is empty.
  size_t lead = 0, end = FCellText.size();
  while (lead < end && IsHTMLWhiteSpace(FCellText[lead]))
    ++lead;
  while (end > lead && IsHTMLWhiteSpace(FCellText[end - 1]))
    --end;
  if (lead == end) return;
  FCellText = FCellText.substr(lead, end - lead);
  for (auto& run : FCellRuns)
    run.FirstIndex = std::max<int32_t>(1, run.FirstIndex - static_cast<int32_t>(lead));
  // A cell landing on a merged range jumps past it: a range over columns 1 to 3 sends a cell at
  // column 1 to column 4, and the loop checks again in case another range starts there.
  int64_t row = FCurrRow, col = FCurrCol;
  // Covered positions of merged ranges are skipped by jumping past each range.
  while (col <= MaxPosition && row <= MaxPosition) {
    const TMergeSpan* range = FindMerge(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
    if (!range) break;
    col = int64_t(range->Col2) + 1;
  }
  // Later cells of the row continue after the position actually used.
  FCurrCol = col;
  if (row > MaxPosition || col > MaxPosition) {
    // Only the first skipped cell of a read is reported.
    if (!FSkippedCells) {
      FSkippedCells = true;
      book->AddErrorMsg("Cells beyond the last possible row or column were skipped.");
    }
    return;
  }
  auto r = static_cast<uint32_t>(row), c = static_cast<uint32_t>(col);
  TCell* cell = FWorksheet->AddCell(r, c);

  // Runs: a later run with the same start wins; fonts move to the workbook's list.
  TsRichTextParams runs;
  for (const auto& run : FCellRuns) {
    if (!runs.empty() && runs.back().FirstIndex == run.FirstIndex) runs.pop_back();
    runs.push_back(run);
  }
  for (auto& run : runs) {
    const TsFont& f = *FontList.at(static_cast<size_t>(run.FontIndex));
    int index = book->FindOrAddFont(f.FontName, f.Size, f.Style, f.Color, f.Position);
    run.FontIndex = index;
  }
  // A run that starts after the end of the text (left by a closing tag) formats nothing.
  size_t length = CodePointCount(FCellText);
  while (!runs.empty() && static_cast<size_t>(runs.back().FirstIndex) > length)
    runs.pop_back();
  // A single run from the first character becomes the cell's font and the text is written without
  // runs; otherwise the cell's base font is used and the runs stay.
  if (runs.size() == 1 && runs[0].FirstIndex == 1) {
    FCellFormat.FontIndex = runs[0].FontIndex;
    runs.clear();
  } else {
    const TsFont& f = FCellFont;
    int index = book->FindOrAddFont(f.FontName, f.Size, f.Style, f.Color, f.Position);
    FCellFormat.FontIndex = index;
  }
  // Font 0 is the workbook's font set from the table's font, so the format claims a font only for
  // other indexes.
  if (FCellFormat.FontIndex >= 1)
    FCellFormat.Include(uffFont);
  else
    FCellFormat.Exclude(uffFont);
  // The format index is saved because a value written by StoreValue can change it, and a text cell
  // must get this format back.
  cell->FormatIndex = book->AddCellFormat(FCellFormat);
  const uint32_t textFormat = cell->FormatIndex;

  // Spans are extra rows and columns, so colspan 3 at column 2 merges columns 2 to 4. The range is
  // keyed by its first column; a later range starting at the same column replaces it there.
  if (FColSpan > 0 || FRowSpan > 0) {
    int64_t r2 = std::min<int64_t>(row + FRowSpan, MaxPosition);
    int64_t c2 = std::min<int64_t>(col + FColSpan, MaxPosition);
    FWorksheet->MergeCells(r, c, static_cast<uint32_t>(r2), static_cast<uint32_t>(c2));
    FMergesByCol[c] = {r, static_cast<uint32_t>(r2), static_cast<uint32_t>(c2)};
    FColSpan = FRowSpan = 0;
  }
  if (!FHRef.empty()) {
    FWorksheet->WriteHyperlink(cell, FHRef);
    FHRef.clear();
  }

  const TsHTMLParams& params = HTMLParams();
  // Value detection runs only when enabled and the cell is not marked as text; if it fails, the
  // text and its runs are written with the saved format.
  if (params.DetectContentType && !FCellIsText && StoreValue(cell, r, c)) return;
  cell->FormatIndex = textFormat;
  FWorksheet->WriteText(cell, FCellText, runs);
}

// A cell text becomes a number, date or Boolean only when that value shows as the text again,
// so that "00123", "+420123" or "1e5" keep their form.
bool TsHTMLReader::StoreValue(TCell* cell, uint32_t r, uint32_t c) {
  // Tries a number, then a date or time, then a Boolean. The value is kept only when the cell
  // reads back as exactly the same text; otherwise false makes StoreCell write the text over it.
  // Warnings are reported only for values that are kept.
  auto* book = static_cast<TsWorkbook*>(FWorkbook);
  const TsHTMLParams& params = HTMLParams();
  double number = 0;
  TsNumberFormat kind = nfGeneral;
  int decimals = 0;
  std::string currency, warning;
  double value = 0;
  bool b = false;
  if (IsNumberValue(FCellText, params.DetectNumberSeparators, FFormatSettings, number, kind, decimals,
                    currency, warning)) {
    if (!currency.empty())
      FWorksheet->WriteCurrencyWithSymbol(cell, number, nfCurrency, decimals, currency);
    else
      FWorksheet->WriteNumberWithDecimals(cell, number, kind,
                                          static_cast<uint8_t>(std::clamp(decimals, 0, 255)), 1);
  } else if (IsDateTimeValue(FCellText, FFormatSettings, value, kind)) {
    FWorksheet->WriteDateTimeWithFormat(cell, value, kind);
  } else if (IsBoolValue(FCellText, params.TrueText, params.FalseText, b)) {
    FWorksheet->WriteBoolValue(cell, b);
  } else {
    return false;
  }
  if (FWorksheet->ReadAsText(cell) != FCellText) return false;
  if (!warning.empty()) book->AddErrorMsgFmt("Cell %s: %s", GetCellString(r, c).c_str(), warning.c_str());
  return true;
}

// LibreOffice marks a cell formatted as text with the format "@" in its sdnum attribute
// ("1033;0;@": language, language, format).
bool TsHTMLReader::IsTextNumberFormat(const TsHTMLAttr* sdnum) {
  // "1033;0;@" is text because exactly "@" follows the second semicolon; "1033;0;0.00" is not, and
  // a value with fewer than two semicolons is not either.
  if (!sdnum) return false;
  size_t first = sdnum->Value.find(';');
  if (first == std::string::npos) return false;
  size_t second = sdnum->Value.find(';', first + 1);
  return second != std::string::npos && sdnum->Value.compare(second + 1, std::string::npos, "@") == 0;
}

// A charset attribute settles the encoding on its own; otherwise a content attribute beside
// http-equiv is searched for "charset".
void TsHTMLReader::ReadEncoding() {
  std::string encoding;
  if (const TsHTMLAttr* a = FindAttr("charset")) {
    encoding = HTMLCharsetToEncoding(platform::rtl::LowerCase(a->Value));
    if (!encoding.empty()) FEncoding = encoding;
    return;
  }
  const TsHTMLAttr* equiv = FindAttr("http-equiv");
  const TsHTMLAttr* content = FindAttr("content");
  if (!equiv || !content) return;
  std::string v = platform::rtl::LowerCase(content->Value);
  size_t p = v.find("charset");
  if (p == std::string::npos) return;
  // p + 8 passes the seven letters of "charset" and the character after them: "text/html;
  // charset=utf-8" gives "utf-8", and the name ends at any following semicolon.
  std::string name = p + 8 <= v.size() ? v.substr(p + 8) : std::string();
  name = name.substr(0, name.find(';'));
  encoding = HTMLCharsetToEncoding(name);
  if (!encoding.empty()) FEncoding = encoding;
}

// A missing attribute gives 0 and a non-integer throws. Values are clamped to 1 through the cap,
// then lowered by one: colspan "3" gives 2, "0" gives 0, "5000" gives 999.
void TsHTMLReader::ReadSpans() {
  auto span = [&](const char* name, int64_t max) -> int64_t {
    const TsHTMLAttr* a = FindAttr(name);
    if (!a) return 0;
    long long v;
    if (!HTMLTryInt(a->Value, v)) throw EHTMLReader("\"" + a->Value + "\" is an invalid integer");
    return std::clamp<long long>(v, 1, max) - 1;
  };
  FColSpan = span("colspan", MaxColSpan);
  FRowSpan = span("rowspan", MaxRowSpan);
}

// The same colour fills foreground and background of a solid fill.
void TsHTMLReader::ReadBackgroundColor() {
  const TsHTMLAttr* a = FindAttr("bgcolor");
  if (!a) a = FindAttr("background-color");
  if (!a) return;
  TsColor color = HTMLColorStrToColor(a->Value);
  FCellFormat.Background.Style = fsSolidFill;
  FCellFormat.Background.FgColor = color;
  FCellFormat.Background.BgColor = color;
  FCellFormat.Include(uffBackground);
}

// A value splits at blanks into width, style and colour: "thin solid #000000" gives a thin line in
// that colour, and for "double #ff0000" the second word is the colour. Any width still turns the
// side on, keeping its line style when width or style is not recognised. Single sides are read
// after "border", so they override it.
void TsHTMLReader::ReadBorders() {
  auto apply = [&](const std::string& value, std::initializer_list<TsCellBorder> sides) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < value.size()) {
      while (i < value.size() && value[i] == ' ')
        ++i;
      size_t j = i;
      while (j < value.size() && value[j] != ' ')
        ++j;
      if (j > i) parts.push_back(value.substr(i, j - i));
      i = j;
    }
    std::string width = parts.size() > 0 ? parts[0] : "", style = parts.size() > 1 ? parts[1] : "",
                colour = parts.size() > 2 ? parts[2] : "";
    for (TsCellBorder side : sides) {
      TsCellBorderStyle& bs = FCellFormat.BorderStyles[side];
      if (width == "thin" || width == "1px") {
        if (style == "solid")
          bs.LineStyle = lsThin;
        else if (style == "dashed")
          bs.LineStyle = lsDashed;
        else if (style == "dotted")
          bs.LineStyle = lsDotted;
      } else if (width == "medium") {
        if (style == "solid")
          bs.LineStyle = lsMedium;
        else if (style == "dashed")
          bs.LineStyle = lsMediumDash;
      } else if (width == "thick") {
        if (style == "solid") bs.LineStyle = lsThick;
      } else if (width == "double") {
        bs.LineStyle = lsDouble;
        colour = style;
      }
      if (!colour.empty()) bs.Color = HTMLColorStrToColor(colour);
      FCellFormat.Border |= 1u << side;
    }
    FCellFormat.Include(uffBorder);
  };
  if (const TsHTMLAttr* a = FindAttr("border")) apply(a->Value, {cbNorth, cbWest, cbEast, cbSouth});
  if (const TsHTMLAttr* a = FindAttr("border-left")) apply(a->Value, {cbWest});
  if (const TsHTMLAttr* a = FindAttr("border-right")) apply(a->Value, {cbEast});
  if (const TsHTMLAttr* a = FindAttr("border-top")) apply(a->Value, {cbNorth});
  if (const TsHTMLAttr* a = FindAttr("border-bottom")) apply(a->Value, {cbSouth});
}

// Only the exact words left, center and right change the alignment; anything else leaves it as it
// was.
void TsHTMLReader::ReadHorAlign() {
  const TsHTMLAttr* a = FindAttr("align");
  if (!a) a = FindAttr("text-align");
  if (!a) return;
  if (a->Value == "left")
    FCellFormat.HorAlignment = haLeft;
  else if (a->Value == "center")
    FCellFormat.HorAlignment = haCenter;
  else if (a->Value == "right")
    FCellFormat.HorAlignment = haRight;
  else
    return;
  FCellFormat.Include(uffHorAlign);
}

void TsHTMLReader::ReadVertAlign() {
  const TsHTMLAttr* a = FindAttr("valign");
  if (!a) a = FindAttr("vertical-align");
  if (!a) return;
  if (a->Value == "top")
    FCellFormat.VertAlignment = vaTop;
  else if (a->Value == "middle")
    FCellFormat.VertAlignment = vaCenter;
  else if (a->Value == "bottom")
    FCellFormat.VertAlignment = vaBottom;
  else
    return;
  FCellFormat.Include(uffVertAlign);
}

// break-word turns wrapping on and wins over nowrap; without either, the cell keeps its default
// wrap.
void TsHTMLReader::ReadWordWrap() {
  const TsHTMLAttr* a = FindAttr("word-wrap");
  if (a && a->Value == "break-word") {
    FCellFormat.Include(uffWordWrap);
    return;
  }
  a = FindAttr("white-space");
  if (a && a->Value == "nowrap") FCellFormat.Exclude(uffWordWrap);
}

// CSS-style names come first, then the older font-tag names face and size. Bold is only ever added
// here: a weight below 700 does not remove it.
void TsHTMLReader::ApplyFontAttributes() {
  const TsHTMLAttr* a = FindAttr("font-family");
  if (!a) a = FindAttr("face");
  if (a) FCurrFont.FontName = HTMLFirstFontFamily(a->Value);
  a = FindAttr("font-size");
  if (!a) a = FindAttr("size");
  if (a) ApplyFontSize(a->Value);
  if ((a = FindAttr("font-style"))) {
    if (a->Value == "normal")
      FCurrFont.Style &= ~fssItalic;
    else if (a->Value == "italic" || a->Value == "oblique")
      FCurrFont.Style |= fssItalic;
  }
  if ((a = FindAttr("font-weight"))) {
    long long w;
    if ((HTMLTryInt(a->Value, w) && w >= 700) || a->Value == "bold") FCurrFont.Style |= fssBold;
  }
  if ((a = FindAttr("text-decoration"))) {
    if (a->Value.find("underline") != std::string::npos) FCurrFont.Style |= fssUnderline;
    if (a->Value.find("line-through") != std::string::npos) FCurrFont.Style |= fssStrikeOut;
  }
  if ((a = FindAttr("color"))) FCurrFont.Color = HTMLColorStrToColor(a->Value);
}

// The conversion is given the workbook's default size, or 10 without a default font, and the
// current size; the size changes only when it succeeds.
void TsHTMLReader::ApplyFontSize(const std::string& v) {
  const TsFont* def = static_cast<TsWorkbook*>(FWorkbook)->GetDefaultFont();
  double size;
  if (HTMLFontSizeToPts(v, def ? def->Size : 10, FCurrFont.Size, size))
    FCurrFont.Size = static_cast<float>(size);
}

// Builds the shared parameters and registers the reader and writer under both extensions, keeping
// the returned id in sfidHTML.
void RegisterHTMLFormat() {
  static const TsSpreadWriterClassInfo writer{"TsHTMLWriter"};
  HTMLParams();
  sfidHTML = RegisterSpreadFormat(sfHTML, SpreadReaderClass<TsHTMLReader>("TsHTMLReader"), &writer, "HTML",
                                  "HTML", {".html", ".htm"});
}
