// TsWorksheet: what is attached to cells: comments, hyperlinks and picture anchors.
#include "spreadsheet/Worksheet.h"

#include <algorithm>
#include <cmath>

#include "spreadsheet/Images.h"
#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/Workbook.h"

namespace {

bool StartsWithLowerFile(const std::string& s) {
  if (s.size() < 5) return false;
  std::string head = s.substr(0, 5);
  // Adding 32 maps 'A'..'Z' onto 'a'..'z'. Other bytes are left as they are.
  for (char& c : head)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return head == "file:";
}
} // namespace

// ---- comments ----------------------------------------------------------------------------------

void TsWorksheet::WriteComment(TCell* cell, const std::string& text) {
  // A null cell is ignored, and no notification is sent.
  if (!cell) return;
  // Writing an empty text deletes any comment instead of storing an empty one.
  if (text.empty()) {
    RemoveComment(cell);
    return;
  }
  // The record in Comments and the cfHasComment flag must be set together. FindComment and
  // RemoveComment check HasComment before they touch Comments.
  Comments.AddComment(cell->Row, cell->Col, text);
  cell->Flags |= cfHasComment;
  ChangedCell(cell->Row, cell->Col);
}

// The cell from GetCell is returned even when the empty text only removed a comment.
TCell* TsWorksheet::WriteCommentAt(uint32_t row, uint32_t col, const std::string& text) {
  TCell* c = GetCell(row, col);
  WriteComment(c, text);
  return c;
}

TsComment* TsWorksheet::FindComment(const TCell* cell) const {
  return HasComment(cell) ? Comments.Find(cell->Row, cell->Col) : nullptr;
}

// Gives an empty string both for a null cell and for a cell without a comment.
std::string TsWorksheet::ReadComment(const TCell* cell) const {
  const TsComment* c = FindComment(cell);
  return c ? c->Text : std::string();
}

void TsWorksheet::RemoveComment(TCell* cell) {
  // The record is deleted and the flag cleared as a pair, which keeps Comments and the cell flag
  // in step.
  if (!HasComment(cell)) return;
  Comments.DeleteComment(cell->Row, cell->Col);
  cell->Flags &= ~cfHasComment;
}

// ---- hyperlinks --------------------------------------------------------------------------------

std::string TsWorksheet::HyperlinkDisplayText(const std::string& target) const {
  size_t hash = target.find('#');
  std::string before = hash == std::string::npos ? target : target.substr(0, hash);
  std::string bookmark = hash == std::string::npos ? std::string() : target.substr(hash + 1);
  if (StartsWithLowerFile(target)) {
    std::string s = FileUriToFileName(before);
    if (!bookmark.empty()) s += "#" + bookmark;
    return s;
  }
  if (before.empty()) return bookmark;
  return target;
}

void TsWorksheet::WriteHyperlink(TCell* cell, const std::string& target, const std::string& tooltip) {
  if (!cell) return;
  TsCellFormat fmt = CellFormatOf(cell);
  // An empty target removes the link. It also resets the font to 0, but only when the font is
  // index 1, the index this method assigns below.
  if (target.empty()) {
    RemoveHyperlink(cell);
    if (fmt.FontIndex == 1) WriteFontIndex(cell, 0);
    return;
  }
  // This is computed before AddHyperlink replaces the old record. Text equal to the old link's
  // display text is treated as generated and is replaced. Text the user wrote differs, so it is
  // kept.
  bool showedOldLink = false;
  if (HasHyperlink(cell) && cell->ContentType == cctText) {
    if (const TsHyperlink* old = FindHyperlink(cell))
      showedOldLink = ReadAsText(cell) == HyperlinkDisplayText(old->Target);
  }
  Hyperlinks.AddHyperlink(cell->Row, cell->Col, target, tooltip);
  cell->Flags |= cfHyperlink;
  // Only an empty cell, or one still showing the old link's text, gets the new target's display
  // text.
  if (cell->ContentType == cctEmpty || showedOldLink) {
    cell->ContentType = cctText;
    SetText(cell, HyperlinkDisplayText(target));
  }
  // Only a cell on the default font 0 is switched to font 1. A cell that already has another font
  // keeps it.
  if (fmt.FontIndex == 0) {
    fmt.FontIndex = 1;
    fmt.Include(uffFont);
    StoreFormat(cell, fmt);
  }
  ChangedCell(cell->Row, cell->Col);
}

TCell* TsWorksheet::WriteHyperlinkAt(uint32_t row, uint32_t col, const std::string& target,
                                     const std::string& tooltip) {
  TCell* c = GetCell(row, col);
  WriteHyperlink(c, target, tooltip);
  return c;
}

TsHyperlink* TsWorksheet::FindHyperlink(const TCell* cell) const {
  return HasHyperlink(cell) ? Hyperlinks.Find(cell->Row, cell->Col) : nullptr;
}

// With no link, a default TsHyperlink is returned carrying the cell's row and column. A null cell
// leaves even those at their defaults.
TsHyperlink TsWorksheet::ReadHyperlink(const TCell* cell) const {
  if (const TsHyperlink* h = FindHyperlink(cell)) return *h;
  TsHyperlink h;
  if (cell) {
    h.Row = cell->Row;
    h.Col = cell->Col;
  }
  return h;
}

void TsWorksheet::RemoveHyperlink(TCell* cell) {
  if (!HasHyperlink(cell)) return;
  Hyperlinks.DeleteHyperlink(cell->Row, cell->Col);
  cell->Flags &= ~cfHyperlink;
}

// ---- picture anchors ---------------------------------------------------------------------------

int TsWorksheet::WriteImage(uint32_t row, uint32_t col, int embeddedObjIndex, double offsetX, double offsetY,
                            double scaleX, double scaleY) {
  // Appends a new anchor and returns its position. RemoveImage erases entries, so the indices of
  // later anchors shift down by one.
  auto img = std::make_unique<TsImage>();
  img->Row = row;
  img->Col = col;
  img->Index = embeddedObjIndex;
  img->OffsetX = offsetX;
  img->OffsetY = offsetY;
  img->ScaleX = scaleX;
  img->ScaleY = scaleY;
  Images.push_back(std::move(img));
  return GetImageCount() - 1;
}

TsImage TsWorksheet::GetImage(int index) const {
  const TsImage* p = GetPointerToImage(index);
  return p ? *p : TsImage();
}

TsImage* TsWorksheet::GetPointerToImage(int index) const {
  // Out-of-range indices, negative ones included, give nullptr. GetImage then returns a default
  // TsImage.
  if (index < 0 || index >= GetImageCount()) return nullptr;
  return Images[static_cast<size_t>(index)].get();
}

void TsWorksheet::RemoveImage(int index) {
  if (index < 0 || index >= GetImageCount()) return;
  Images.erase(Images.begin() + index);
}

void TsWorksheet::RemoveAllImages() {
  // Removes from the back, so each index stays valid while earlier entries are untouched.
  for (int i = GetImageCount() - 1; i >= 0; --i)
    RemoveImage(i);
}

namespace {
// Steps over rows or columns from 0 while the position lies beyond the next one. Only the first
// `special` entries can differ from the default size; beyond them the walk is one division, so a
// hostile position cannot keep it going for billions of steps.
template <class SizeOf>
void WalkTo(double pos, int64_t lastSpecial, SizeOf sizeOf, double defaultSize, uint32_t& index,
            double& offset) {
  double sum = 0;
  int64_t i = 0;
  for (; i <= lastSpecial; ++i) {
    double sz = sizeOf(static_cast<uint32_t>(i));
    // Stops at the first entry whose far edge reaches pos. A position on a boundary belongs to the
    // earlier entry. A NaN position stops the walk at once.
    if (!(pos > sum + sz)) break;
    sum += sz;
  }
  // Example with no special entries, default size 20 and pos 50: k = ceil(50/20) - 1 = 2, so sum
  // becomes 40, i becomes 2 and offset is 10. Column 2 spans 40..60.
  if (i > lastSpecial && defaultSize > 0 && pos > sum + defaultSize) {
    double k = std::ceil((pos - sum) / defaultSize) - 1;
    // Caps k so that i never goes past 0xFFFFFFFF, the largest index the uint32_t output can hold.
    k = std::min(k, static_cast<double>(0xFFFFFFFFll - i));
    sum += k * defaultSize;
    i += static_cast<int64_t>(k);
  }
  index = static_cast<uint32_t>(std::min<int64_t>(i, 0xFFFFFFFFll));
  offset = pos - sum;
}
} // namespace

void TsWorksheet::CalcImageCell(int embeddedObjIndex, double x, double y, double width, double height,
                                uint32_t& row, uint32_t& col, double& rowOffset, double& colOffset,
                                double& scaleX, double& scaleY) const {
  const TsSizeUnits u = Workbook->Units;
  // Cols is ordered, so rbegin gives the highest column that has a record. Columns past it all
  // have the default width.
  int64_t lastCol = Cols.empty() ? -1 : static_cast<int64_t>(Cols.rbegin()->first);
  // Widths are read in the workbook's own units. Converting DefaultColWidth from u to u leaves it
  // unchanged.
  WalkTo(
      x, lastCol, [&](uint32_t c) { return static_cast<double>(GetColWidth(c, u)); },
      Workbook->ConvertUnits(DefaultColWidth, u, u), col, colOffset);
  int64_t lastRow = Rows.empty() ? -1 : static_cast<int64_t>(Rows.rbegin()->first);
  // Row heights also depend on the fonts of the cells in a row. Rows up to the last cell therefore
  // have to be walked one by one, even without a row record.
  if (const TCell* last = Cells.GetLastCell()) lastRow = std::max<int64_t>(lastRow, last->Row);
  WalkTo(
      y, lastRow, [&](uint32_t r) { return static_cast<double>(GetEffectiveRowHeight(r)); },
      static_cast<double>(DefaultRowHeight), row, rowOffset);
  const TsEmbeddedObj* obj = Workbook->GetEmbeddedObj(embeddedObjIndex);
  // Scales are the target size over the stored image size, so a width of 200 over an ImageWidth of
  // 100 gives 2.0. A missing object or a zero size gives 1.0.
  scaleX = obj && obj->ImageWidth != 0 ? width / obj->ImageWidth : 1.0;
  scaleY = obj && obj->ImageHeight != 0 ? height / obj->ImageHeight : 1.0;
}
