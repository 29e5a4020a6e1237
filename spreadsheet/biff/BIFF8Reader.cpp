#include "spreadsheet/biff/BIFF8Reader.h"

#include <algorithm>
#include <cstring>

#include "spreadsheet/CellReference.h"
#include "spreadsheet/PageLayout.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/biff/ExcelFormats.h"
#include "spreadsheet/biff/OLEStorage.h"

TsSpreadFormatID sfidExcel8 = sfidUnknown;

void RegisterBIFF8Format() {
  sfidExcel8 = RegisterSpreadFormat(sfExcel8, SpreadReaderClass<TsSpreadBIFF8Reader>("TsSpreadBIFF8Reader"),
                                    nullptr, "Excel 97-2003", "BIFF8", {".xls"});
}

TsSpreadBIFF8Reader::TsSpreadBIFF8Reader(TsBasicWorkbook* workbook) : TsSpreadBIFFReader(workbook, 8) {
  PopulatePalette();
}

bool TsSpreadBIFF8Reader::CheckFileFormat(TStream& stream) {
  return CheckContainerContent(stream);
}

bool TsSpreadBIFF8Reader::CheckContainerContent(TStream& stream) {
  return TOLEStorage::StreamExists(stream, "Workbook");
}

void TsSpreadBIFF8Reader::PopulatePalette() {
  Palette.UseColors(PALETTE_BIFF8, 63, true);
}

void TsSpreadBIFF8Reader::ReadFromStream(TStream& stream, const std::string&, TsStreamParams) {
  const std::string workbook = TOLEStorage::ReadOLEStream(stream, "Workbook");
  InternalReadFromStream(workbook);
}

void TsSpreadBIFF8Reader::ReadGlobalsRecord(TBIFFRecord& rec) {
  switch (rec.Id) {
  case biff::SST:
    ReadSST(rec);
    break;
  case biff::EXTERNSHEET:
    ReadExternSheet(rec);
    break;
  case biff::SUPBOOK:
    ReadSupBook(rec);
    break;
  default:
    TsSpreadBIFFReader::ReadGlobalsRecord(rec);
    break;
  }
}

void TsSpreadBIFF8Reader::ReadSheetRecord(TBIFFRecord& rec) {
  switch (rec.Id) {
  case biff::LABELSST:
    ReadLabelSST(rec);
    break;
  case biff::NAME:
    ReadDefinedName(rec);
    break;
  case biff::CONTINUE:
    ReadContinue(rec);
    break;
  case biff::OBJ:
    ReadObj(rec);
    break;
  case biff::TXO:
    ReadTXO(rec);
    break;
  case biff::HLINK:
    ReadHyperlink(rec);
    break;
  case biff::HLINKTOOLTIP:
    ReadHyperlinkToolTip(rec);
    break;
  case biff::SHEETEXT:
    ReadSheetExt(rec);
    break;
  default:
    TsSpreadBIFFReader::ReadSheetRecord(rec);
    break;
  }
}

void TsSpreadBIFF8Reader::ReadWorksheet() {
  // Object ids of comments count per sheet.
  Comments.clear();
  CommentPending = false;
  CommentTextLength = 0;
  TsSpreadBIFFReader::ReadWorksheet();
  // A cell that a record after its link created still carries that link.
  for (TsHyperlink* link : FWorksheet->Hyperlinks.GetEnumerator())
    if (TCell* cell = FWorksheet->FindCell(link->Row, link->Col)) cell->Flags |= cfHyperlink;
}

std::string TsSpreadBIFF8Reader::ReadWideString(TBIFFRecord& rec, uint32_t count, bool full,
                                                TsRichTextParams* runs, uint32_t* chars) {
  static constexpr const char* kContinueMissing =
      "[TsSpreadBIFF8Reader.ReadWideString] CONTINUE record expected, but not found.";
  uint8_t options = rec.U8();
  uint32_t runCount = 0, extSize = 0;
  if (full && (options & 0x08)) runCount = rec.U16();
  if (full && (options & 0x04)) extSize = rec.U32();
  std::string text;
  text.reserve(count);
  TUtf16ToUtf8 utf8(text);
  // The characters go on in CONTINUE records, each starting with a new option byte: a text may
  // change between 8-bit and 16-bit characters at a record boundary.
  size_t got = 0;
  for (;;) {
    size_t want = count - got;
    size_t n;
    if (options & 0x01) {
      n = std::min(want, rec.Left() / 2);
      for (size_t i = 0; i < n; ++i)
        utf8.Unit(static_cast<char16_t>(rec.U16()));
    } else {
      n = std::min(want, rec.Left());
      utf8.Bytes(rec.Take(n));
    }
    got += n;
    if (got >= count) break;
    if (!rec.Continue()) throw EBIFFStringCut(kContinueMissing);
    options = rec.U8();
  }
  if (chars) *chars = static_cast<uint32_t>(got);
  // Runs and extended (phonetic) data carry no option byte where they cross into a CONTINUE.
  for (uint32_t i = 0; i < runCount; ++i) {
    if (rec.Left() == 0 && !rec.Continue()) throw EBIFFStringCut(kContinueMissing);
    TsRichTextParam run;
    run.FirstIndex = rec.U16() + 1;
    run.FontIndex = rec.U16();
    run.AuxIndex = -1;
    if (runs) runs->push_back(run);
  }
  while (extSize > 0) {
    if (rec.Left() == 0 && !rec.Continue()) throw EBIFFStringCut(kContinueMissing);
    size_t n = std::min<size_t>(extSize, rec.Left());
    rec.Skip(n);
    extSize -= static_cast<uint32_t>(n);
  }
  if (utf8.Finish()) NoteReplacedText();
  return text;
}

std::string TsSpreadBIFF8Reader::ReadText(TBIFFRecord& rec, uint32_t count, bool full,
                                          TsRichTextParams* runs) {
  return ReadWideString(rec, count, full, runs);
}

void TsSpreadBIFF8Reader::ReadSST(TBIFFRecord& rec) {
  if (SSTRead) return; // later SST records are ignored
  SSTRead = true;
  rec.U32(); // total count
  const uint32_t declared = rec.U32();
  // The declared count only bounds the loop: strings are added as they are read.
  for (uint32_t unique = declared; unique > 0; --unique) {
    // A record that ends right after a string goes on in a CONTINUE record. Without one the table
    // holds fewer strings than it declares: those read are kept, and the cells that name the
    // others fail their rows (ReadLabelSST).
    if (rec.Left() < 2 && !(rec.Left() == 0 && rec.Continue())) {
      SSTShort = true;
      Book->AddErrorMsg("[TsSpreadBIFF8Reader.ReadSST] Expected CONTINUE record not found. The shared-string "
                        "table declares " +
                        std::to_string(declared) + " strings and holds " +
                        std::to_string(SharedStrings.size()) +
                        "; cells that name the others fail their rows.");
      return;
    }
    uint32_t count = rec.U16();
    SharedString s;
    try {
      for (;;) {
        uint32_t chars = 0;
        s.Text += ReadWideString(rec, count, true, &s.Runs, &chars);
        if (rec.Left() > 0 || unique < 2) break;
        // The record ended exactly after these characters: the string is complete unless it
        // claims more than the string reader took, which goes on after the record boundary.
        if (!rec.Continue()) break; // said above, before the next string
        if (count < chars) throw EBIFFReader("[TsSpreadBIFF8Reader.ReadSST] StringLength<CurStrLen");
        count -= chars;
        if (count == 0) break;
      }
    } catch (const EBIFFStringCut& e) {
      // A string cut short leaves every later string unknown: the workbook cannot be read.
      throw EBIFFReader(std::string(e.what()) + " (shared string " + std::to_string(SharedStrings.size()) +
                        " of " + std::to_string(declared) + ", in the SST record at position " +
                        std::to_string(rec.Offset) + ")");
    }
    // Kept in step string by string: a damaged SST can stop the loop by an exception that the
    // record loop skips, and the strings read before it are still looked up.
    SharedStrings.push_back(std::move(s));
    SharedTextIds.push_back(0);
  }
}

void TsSpreadBIFF8Reader::ReadLabelSST(TBIFFRecord& rec) {
  uint32_t row, col, xf;
  ReadRowColXF(rec, row, col, xf);
  uint32_t index = rec.U32();
  TCell* cell = NewCell(row, col);
  if (!cell) return;
  if (index >= SharedStrings.size()) {
    if (!SSTShort)
      throw EBIFFReader("Index " + std::to_string(index) + " in SST out of range (0-" +
                        std::to_string(static_cast<int64_t>(SharedStrings.size()) - 1) + ").");
    // The string is one that the damaged table lost: the cell's row fails on its own, named,
    // instead of arriving without its text.
    std::string& reason = FWorksheet->RowFaults[row].Reason;
    reason += (reason.empty() ? "" : "; ") + std::string("sheet \"") + FWorksheet->Name + "\", cell " +
              GetCellString(row, col) + " names shared string " + std::to_string(index) +
              ", which the damaged shared-string table does not hold (it holds " +
              std::to_string(SharedStrings.size()) + ")";
    return;
  }
  const SharedString& s = SharedStrings[index];
  if (s.Runs.empty() && !s.Text.empty()) {
    uint32_t& id = SharedTextIds[index];
    if (id == 0) id = Book->Strings().Intern(s.Text);
    FWorksheet->WritePooledText(cell, id);
  } else if (s.Runs.empty())
    FWorksheet->WriteText(cell, s.Text);
  else
    FWorksheet->WriteText(cell, s.Text, MapRuns(s.Runs));
  ApplyCellFormatting(cell, xf);
}

void TsSpreadBIFF8Reader::ReadRichString(TBIFFRecord& rec) {
  // Its text is read without rich and extended parts, and a text cut short is the reader's error.
  uint32_t row = 0, col = 0;
  if (rec.Left() >= 4) {
    TBIFFRecord at = rec; // the cell's place, for the message
    row = at.U16();
    col = at.U16();
  }
  try {
    TsSpreadBIFFReader::ReadRichString(rec);
  } catch (const EBIFFStringCut&) {
    throw EBIFFReader("[TsSpreadBIFF8Reader.ReadWideString] Expected CONTINUE record not found. (sheet \"" +
                      FWorksheet->Name + "\", cell " + GetCellString(row, col) + ")");
  }
}

void TsSpreadBIFF8Reader::ReadXF(TBIFFRecord& rec) {
  uint32_t fontIndex = rec.U16();
  uint32_t formatIndex = rec.U16();
  uint16_t type = rec.U16();
  uint8_t align = rec.U8();
  uint8_t rotation = rec.U8();
  uint8_t indent = rec.U8();
  rec.U8(); // used-attribute flags
  uint32_t border1 = rec.U32();
  uint32_t border2 = rec.U32();
  uint16_t fill = rec.U16();

  TsCellFormat fmt = NewXF(fontIndex, formatIndex, align);
  uint8_t order = (indent >> 6) & 0x03;
  if (order <= 2) fmt.BiDiMode = static_cast<TsBiDiMode>(order);
  if (fmt.BiDiMode != bdDefault) fmt.Include(uffBiDi);
  fmt.TextRotation = rotation == 90    ? rt90DegreeCounterClockwiseRotation
                     : rotation == 180 ? rt90DegreeClockwiseRotation
                     : rotation == 255 ? rtStacked
                                       : trHorizontal;
  if (fmt.TextRotation != trHorizontal) fmt.Include(uffTextRotation);

  ApplyXFBorderSides(fmt, {{cbWest, border1 & 0x0F, (border1 >> 16) & 0x7F},
                           {cbEast, (border1 >> 4) & 0x0F, (border1 >> 23) & 0x7F},
                           {cbNorth, (border1 >> 8) & 0x0F, border2 & 0x7F},
                           {cbSouth, (border1 >> 12) & 0x0F, (border2 >> 7) & 0x7F}});
  uint32_t diagonal = (border2 >> 21) & 0x0F;
  if (diagonal != 0) {
    TsLineStyle style = static_cast<TsLineStyle>(std::min<uint32_t>(diagonal - 1, lsSlantDashDot));
    TsColor color = XFBorderColor((border2 >> 14) & 0x7F);
    for (TsCellBorder b : {cbDiagUp, cbDiagDown}) {
      fmt.BorderStyles[b].LineStyle = style;
      fmt.BorderStyles[b].Color = color;
    }
    if (border1 & 0x80000000u) fmt.Border |= 1u << cbDiagUp;
    if (border1 & 0x40000000u) fmt.Border |= 1u << cbDiagDown;
  }
  AddXF(fmt, (border2 >> 26) & 0x3F, fill, type);
}

// ---- sheet settings, names and links ------------------------------------------------------------

void TsSpreadBIFF8Reader::ReadHeaderFooter(TBIFFRecord& rec, bool isHeader) {
  uint32_t count = rec.U16();
  if (count == 0) return;
  std::string text = ReadWideString(rec, count);
  if (isHeader)
    FWorksheet->PageLayout->SetHeaders(1, text);
  else
    FWorksheet->PageLayout->SetFooters(1, text);
}

void TsSpreadBIFF8Reader::ReadExternSheet(TBIFFRecord& rec) {
  size_t count = std::min<size_t>(rec.U16(), rec.Left() / 6);
  ExternSheets.clear();
  ExternSheets.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    TsBIFF8ExternSheet e;
    e.Book = rec.U16();
    e.FirstSheet = static_cast<int16_t>(rec.U16());
    e.LastSheet = static_cast<int16_t>(rec.U16());
    ExternSheets.push_back(e);
  }
}

void TsSpreadBIFF8Reader::ReadSupBook(TBIFFRecord& rec) {
  TsBIFF8ExternBook book;
  uint32_t sheets = rec.U16();
  std::string_view marker = rec.Body.substr(rec.Pos, std::min<size_t>(2, rec.Left()));
  if (marker == std::string_view("\x01\x04", 2))
    book.Kind = 1;
  else if (marker == std::string_view("\x01\x3A", 2))
    book.Kind = 2;
  else
    book.Kind = sheets != 0 ? 0 : 3;
  if (book.Kind == 0) {
    book.BookName = ReadWideString(rec, rec.U16(), false);
    for (uint32_t i = 0; i < sheets && rec.Left() >= 3; ++i) {
      if (i > 0) book.SheetNames += '\t';
      book.SheetNames += ReadWideString(rec, rec.U16(), false);
    }
  }
  ExternBooks.push_back(std::move(book));
}

bool TsSpreadBIFF8Reader::ReadRPNSheetIndex(TBIFFRecord& rec, int32_t& firstSheet, int32_t& lastSheet) {
  uint32_t index = rec.U16();
  firstSheet = lastSheet = -1;
  // An index outside the EXTERNSHEET list, or a book that is not this one, leads nowhere here.
  if (index >= ExternSheets.size()) return false;
  const TsBIFF8ExternSheet& e = ExternSheets[index];
  if (e.Book >= ExternBooks.size() || ExternBooks[e.Book].Kind != 1) return false;
  firstSheet = e.FirstSheet;
  lastSheet = e.LastSheet;
  return true;
}

std::string TsSpreadBIFF8Reader::ReadUtf16Chars(TBIFFRecord& rec, size_t count) {
  count = std::min(count, rec.Left() / 2);
  std::u16string text;
  text.reserve(count);
  for (size_t i = 0; i < count; ++i)
    text += static_cast<char16_t>(rec.U16());
  size_t zero = text.find(u'\0');
  if (zero != std::u16string::npos) text.resize(zero);
  return Utf16Text(text);
}

std::string TsSpreadBIFF8Reader::FileNameToUri(const std::string& fileName) {
  std::string path = fileName;
  for (char& c : path)
    if (c == '\\') c = '/';
  std::string out = "file:";
  if (path.compare(0, 2, "//") == 0)
    out += "//"; // a UNC path names its host
  else
    out += path.compare(0, 1, "/") == 0 ? "//" : "///";
  size_t start = path.compare(0, 2, "//") == 0 ? 2 : 0;
  static const char* hex = "0123456789ABCDEF";
  for (size_t i = start; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::strchr("-._~/:", c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

void TsSpreadBIFF8Reader::ReadHyperlink(TBIFFRecord& rec) {
  static const std::string_view kUrlMoniker(
      "\xE0\xC9\xEA\x79\xF9\xBA\xCE\x11\x8C\x82\x00\xAA\x00\x4B\xA9\x0B", 16);
  static const std::string_view kFileMoniker(
      "\x03\x03\x00\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
  uint32_t r1 = rec.U16(), r2 = rec.U16(), c1 = rec.U16(), c2 = rec.U16();
  rec.Skip(16); // identifier
  rec.U32();    // version
  uint32_t options = rec.U32();
  if ((options & 0x14) == 0x14) ReadUtf16Chars(rec, rec.U32()); // description: the cell shows it
  if (options & 0x80) ReadUtf16Chars(rec, rec.U32());           // target frame
  std::string target;
  if ((options & 0x01) && (options & 0x100)) {
    target = ReadUtf16Chars(rec, rec.U32()); // a UNC path without moniker
  } else if (options & 0x01) {
    std::string_view moniker = rec.Take(16);
    if (moniker == kUrlMoniker) {
      target = ReadUtf16Chars(rec, rec.U32() / 2);
    } else if (moniker == kFileMoniker) {
      uint32_t up = rec.U16();
      uint32_t length = rec.U32();
      std::string_view path8 = rec.Take(length);
      if (!path8.empty() && path8.back() == '\0') path8.remove_suffix(1);
      rec.Skip(24);
      uint32_t extended = rec.U32();
      if (extended != 0) {
        uint32_t bytes = rec.U32();
        rec.U16(); // key
        target = ReadUtf16Chars(rec, bytes / 2);
      } else {
        target = CodePageText(path8);
      }
      std::string prefix;
      for (uint32_t i = 0; i < up && i < 256; ++i)
        prefix += "..\\";
      target = prefix + target;
      if (options & 0x02) target = FileNameToUri(target);
    }
  }
  std::string location;
  if (options & 0x08) location = ReadUtf16Chars(rec, rec.U32());
  if (!location.empty() || target.empty()) target += "#" + location;

  if (r1 > r2) std::swap(r1, r2);
  if (c1 > c2) std::swap(c1, c2);
  if (r2 >= MaxRows || c2 >= kMaxCols) {
    Book->AddErrorMsg("A hyperlink of sheet \"" + FWorksheet->Name +
                      "\" lies beyond the format's limits; ignored.");
    return;
  }
  // A link over a range is kept for each of its positions: the read's cell budget bounds them.
  uint64_t count = uint64_t(r2 - r1 + 1) * (c2 - c1 + 1);
  if (count > 1 && !Book->TakeCellBudget(count)) {
    Book->AddErrorMsg("A hyperlink range of sheet \"" + FWorksheet->Name +
                      "\" exceeds the cell budget; ignored.");
    return;
  }
  // Links never create cells: a position without a cell keeps its link in the sheet's list only.
  for (uint32_t r = r1; r <= r2; ++r)
    for (uint32_t c = c1; c <= c2; ++c) {
      if (TCell* cell = FWorksheet->FindCell(r, c))
        FWorksheet->WriteHyperlink(cell, target);
      else
        FWorksheet->Hyperlinks.AddHyperlink(r, c, target, "");
    }
}

void TsSpreadBIFF8Reader::ReadHyperlinkToolTip(TBIFFRecord& rec) {
  rec.U16(); // the record id again
  uint32_t r1 = rec.U16(), r2 = rec.U16(), c1 = rec.U16(), c2 = rec.U16();
  std::string tooltip = ReadUtf16Chars(rec, rec.Left() / 2);
  if (r1 > r2) std::swap(r1, r2);
  if (c1 > c2) std::swap(c1, c2);
  for (TsHyperlink* link : FWorksheet->Hyperlinks.GetRangeEnumerator(r1, c1, r2, c2))
    link->Tooltip = tooltip;
}

void TsSpreadBIFF8Reader::ReadSheetExt(TBIFFRecord& rec) {
  if (rec.U16() != biff::SHEETEXT) return;
  rec.Skip(14);
  FWorksheet->SetTabColor(Palette.GetColor(rec.U16() & 0x7F));
}

void TsSpreadBIFF8Reader::ReadObj(TBIFFRecord& rec) {
  // The sub-records are walked within the record's own bytes.
  while (rec.Left() >= 4) {
    uint16_t type = rec.U16();
    uint32_t size = rec.U16();
    if (type == 0) return;
    if (type == 0x13) {
      if (size == 0) return;
      if (size == 0x1FEE) size = 16;
    }
    if (size > rec.Left()) {
      Book->AddErrorMsg("File structure error in OBJ record, position " + std::to_string(rec.Offset) + ".");
      return;
    }
    size_t next = rec.Pos + size;
    if (type == 0x15 && size >= 4) {
      uint16_t objectType = rec.U16();
      uint16_t id = rec.U16();
      if (objectType == 25) {
        CommentPending = true;
        CommentObjectId = id;
        CommentTextLength = 0;
        return;
      }
      CommentPending = false;
    }
    rec.Pos = next;
  }
}

void TsSpreadBIFF8Reader::ReadTXO(TBIFFRecord& rec) {
  rec.Skip(10);
  CommentTextLength = rec.U16();
}

void TsSpreadBIFF8Reader::ReadContinue(TBIFFRecord& rec) {
  if (!CommentPending || CommentTextLength == 0) return;
  CommentPending = false;
  std::string text = ReadWideString(rec, CommentTextLength, false);
  if (!text.empty()) Comments[CommentObjectId] = std::move(text);
}

void TsSpreadBIFF8Reader::ReadNote(TBIFFRecord& rec) {
  uint32_t row = rec.U16();
  uint32_t col = rec.U16();
  rec.U16(); // flags
  uint32_t id = rec.U16();
  auto it = Comments.find(id);
  if (it == Comments.end() || row >= MaxRows || col >= kMaxCols) return;
  FWorksheet->WriteCommentAt(row, col, it->second);
}
