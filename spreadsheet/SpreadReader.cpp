/*
 * Base behaviour shared by the format readers: turning a file into a stream and a stream into
 * lines, default detection, record readers that raise until a format overrides them, tidying of
 * row and column records after a sheet, and a per-sheet tally of formula cells without a stored
 * value. ReadFromFile picks a stream from the workbook options and calls ReadFromStream, which the
 * base implements by splitting lines for ReadFromStrings. A line format overrides only that last
 * step. NoteFormulaWithoutValue accumulates across a sheet and TellFormulasWithoutValue reports
 * and resets, so it runs once when each sheet ends.
 */
#include "spreadsheet/SpreadReader.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/Stream.h"
#include "spreadsheet/BufStream.h"
#include "spreadsheet/CellReference.h"
#include "spreadsheet/ReadObserver.h"
#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/SpreadsheetError.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"

namespace {

// Equality of single-precision values within the default tolerance.
bool SameSingle(float a, float b) {
  // The tolerance is 1e-4 absolute or 1e-4 of the smaller magnitude, whichever is larger: 100 and
  // 100.009 differ by 0.009, within 0.01, so they count as equal.
  float eps = std::max(1e-4f, 1e-4f * std::min(std::fabs(a), std::fabs(b)));
  return std::fabs(a - b) <= eps;
}

bool CarriesNothing(int32_t formatIndex, TsColRowOptions options) {
  // A row or column record can be dropped only when it has no format and is neither hidden nor a
  // page break.
  return formatIndex == 0 && (options & (croHidden | croPageBreak)) == 0;
}

} // namespace

TsCustomSpreadReader::TsCustomSpreadReader(TsBasicWorkbook* workbook) : TsBasicSpreadReader(workbook) {
  auto* book = dynamic_cast<TsWorkbook*>(workbook);
  // Virtual mode needs all three: the option bit, a workbook that is a TsWorkbook, and an
  // OnReadCellData handler; otherwise FIsVirtualMode stays false.
  FIsVirtualMode = workbook && (workbook->Options & boVirtualMode) && book && book->OnReadCellData;
}

TsCustomSpreadReader::~TsCustomSpreadReader() = default;

void TsCustomSpreadReader::NoteFormulaWithoutValue(uint32_t row, uint32_t col) {
  constexpr uint64_t kCellsNamed = 5;
  // Only the first five cell names go into the message text, while the count keeps going.
  if (FFormulasWithoutValue < kCellsNamed)
    FFirstFormulasWithoutValue += (FFormulasWithoutValue ? ", " : "") + GetCellString(row, col);
  ++FFormulasWithoutValue;
}

void TsCustomSpreadReader::TellFormulasWithoutValue(const std::string& sheetName) {
  if (FFormulasWithoutValue > 0 && FWorkbook) {
    // Same limit as kCellsNamed: when more cells were counted than named, the list ends with ",
    // ...".
    const bool more = FFormulasWithoutValue > 5;
    FWorkbook->NoteLog.push_back(
        "Warning: Sheet \"" + sheetName + "\" has " + std::to_string(FFormulasWithoutValue) +
        " formula cells without a stored value (" + FFirstFormulasWithoutValue + (more ? ", ..." : "") +
        "): they read as empty; the file holds no result for them");
  }
  // Reset even when there is no workbook, so the next sheet counts from zero.
  FFormulasWithoutValue = 0;
  FFirstFormulasWithoutValue.clear();
}

bool TsCustomSpreadReader::CheckFileFormat(TStream& stream) {
  // Requires both that the stream does not start with a zip header and that it looks like text.
  return !HasZipHeader(stream) && StreamLooksLikeText(stream);
}

bool TsCustomSpreadReader::CheckContainerContent(TStream&) {
  return true;
}

void TsCustomSpreadReader::ReadFromFile(const std::string& fileName, const std::string& password,
                                        TsStreamParams params) {
  TsWorkbookOptions options = FWorkbook ? FWorkbook->Options : 0;
  std::unique_ptr<TStream> stream;
  if (options & boFileStream) {
    stream = std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyNone);
  } else if (options & boBufStream) {
    stream = TBufStream::CreateForFile(fileName, fmOpenRead | fmShareDenyNone, -1);
  } else {
    // Read straight into a buffer of the file's size: growing one piece by piece copies a
    // large package several times over, and the readers take the bytes from it without a copy.
    std::string bytes;
    {
      TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
      int64_t size = file.GetSize();
      if (size > 0) {
        // In pieces, so that a stop ends even the reading of a huge file at once; reserved, not
        // filled first, so that no step takes as long as the file is big.
        bytes.reserve(static_cast<size_t>(size));
        auto* book = dynamic_cast<TsWorkbook*>(FWorkbook);
        TsReadObserver* observer = book ? book->ReadObserver : nullptr;
        // Pieces are at most 4 MiB (1 << 22 bytes). TsCheckStillWanted is asked before each piece,
        // so a stop takes effect between pieces.
        std::string piece(static_cast<size_t>(std::min<int64_t>(size, int64_t(1) << 22)), '\0');
        for (int64_t done = 0; done < size;) {
          TsCheckStillWanted(observer);
          const int64_t n = std::min<int64_t>(static_cast<int64_t>(piece.size()), size - done);
          file.ReadBuffer(piece.data(), n);
          bytes.append(piece.data(), static_cast<size_t>(n));
          done += n;
        }
      }
    }
    stream = std::make_unique<TMemoryStream>(std::move(bytes));
  }
  ReadFromStream(*stream, password, params);
}

void TsCustomSpreadReader::ReadFromStream(TStream& stream, const std::string&, TsStreamParams params) {
  TMemoryStream text;
  stream.SetPosition(0);
  // Copies the whole stream from position 0, wherever the caller left it.
  text.CopyFrom(stream, stream.GetSize());
  platform::rtl::StringList lines;
  lines.SetText(text.Bytes());
  ReadFromStrings(lines, params);
}

void TsCustomSpreadReader::ReadFromStrings(const platform::rtl::StringList&, TsStreamParams) {
  throw Exception("Tried to read a spreadsheet using an unsupported format");
}

void TsCustomSpreadReader::ReadBlank(TStream&) {
  throw Exception("Abstract error: ReadBlank");
}
void TsCustomSpreadReader::ReadBool(TStream&) {
  throw Exception("Abstract error: ReadBool");
}
void TsCustomSpreadReader::ReadFormula(TStream&) {
  throw Exception("Abstract error: ReadFormula");
}
void TsCustomSpreadReader::ReadLabel(TStream&) {
  throw Exception("Abstract error: ReadLabel");
}
void TsCustomSpreadReader::ReadNumber(TStream&) {
  throw Exception("Abstract error: ReadNumber");
}

void TsCustomSpreadReader::FixRows(TsWorksheet* sheet) {
  // Needs at least two row records; a single record is left as it is.
  if (!sheet || sheet->Rows.size() < 2) return;
  TsSizeUnits units = FWorkbook ? FWorkbook->Units : suMillimeters;
  float h = sheet->Rows.begin()->second->Height;
  // A row whose height differs by more than 0.001 from the first keeps every record unchanged.
  for (const auto& [index, row] : sheet->Rows)
    if (std::fabs(row->Height - h) > 0.001f) return;
  uint32_t lastRecord = sheet->Rows.rbegin()->first;
  // If the last record is not the sheet's last row, the rows beyond the records use the default
  // height. In that case the common height is adopted only when it already equals that default.
  if (lastRecord != sheet->GetLastRowIndex(false) &&
      std::fabs(h - sheet->ReadDefaultRowHeight(units)) > 0.001f)
    return;
  sheet->WriteDefaultRowHeight(h, units);
  std::vector<uint32_t> drop;
  for (auto it = sheet->Rows.rbegin(); it != sheet->Rows.rend(); ++it)
    if (CarriesNothing(it->second->FormatIndex, it->second->Options)) drop.push_back(it->first);
  for (uint32_t r : drop)
    sheet->RemoveRow(r);
}

void TsCustomSpreadReader::FixCols(TsWorksheet* sheet) {
  if (!sheet || sheet->Cols.empty()) return;
  TsSizeUnits units = FWorkbook ? FWorkbook->Units : suMillimeters;
  // With a full set of MaxColCount column records, the trailing columns that match the last width,
  // hold no cell below row 0 and have no options are removed first.
  if (sheet->Cols.size() == FLimitations.MaxColCount) {
    float w = sheet->Cols.rbegin()->second->Width;
    // The columns with a cell below row 0, found in one pass over the cells: asking each column
    // in turn would walk every occupied row once per column.
    std::vector<bool> occupied(FLimitations.MaxColCount, false);
    for (auto p = sheet->Cells.Map().First(); p.Valid(); p = TsRowColIndex<TCell>::Next(p))
      if (p.Value()->Row > 0 && p.Value()->Col < occupied.size()) occupied[p.Value()->Col] = true;
    auto hasCell = [&](uint32_t col) {
      // Columns outside the vector fall back to asking the sheet directly.
      return col < occupied.size() ? occupied[col] : sheet->FindNextCellInCol(0, col) != nullptr;
    };
    std::vector<uint32_t> trailing;
    for (auto it = sheet->Cols.rbegin(); it != sheet->Cols.rend(); ++it) {
      const TCol& c = *it->second;
      // Stops at the first column from the right that differs, so only the unbroken run at the end
      // is removed.
      if (std::fabs(c.Width - w) > 0.001f || hasCell(c.Col) || c.Options != 0) break;
      trailing.push_back(it->first);
    }
    for (uint32_t c : trailing)
      sheet->RemoveCol(c);
  }
  if (sheet->Cols.size() < 2) return;
  auto effective = [&](const TCol& c) {
    // A column without a custom width counts with the sheet's default width, so it cannot block a
    // common width.
    return c.ColWidthType == cwtCustom ? c.Width : sheet->GetDefaultColWidth();
  };
  float w0 = effective(*sheet->Cols.begin()->second);
  for (const auto& [index, col] : sheet->Cols)
    if (!SameSingle(effective(*col), w0)) return;
  sheet->WriteDefaultColWidth(w0, units);
  std::vector<uint32_t> drop;
  for (auto it = sheet->Cols.rbegin(); it != sheet->Cols.rend(); ++it)
    if (CarriesNothing(it->second->FormatIndex, it->second->Options)) drop.push_back(it->first);
  for (uint32_t c : drop)
    sheet->RemoveCol(c);
}
