/*
 * Implements the print setup of a worksheet. Header and footer texts are single strings in which
 * "&L", "&C" and "&R" codes mark the left, centre and right sections. SplitHeaderFooterText and
 * JoinHeaderFooterText convert between that string and three parts. AddHeaderImage and
 * AddFooterImage use them to put an "&G" image code into one section while recording that
 * section's image index. Index checks raise ESpreadsheet naming the method, and scaling and
 * fit-to-pages share the poFitPages option bit.
 */
#include "spreadsheet/PageLayout.h"

#include <algorithm>

#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/SpreadsheetError.h"

namespace {

// Valid indexes are 0 to 2; the message names the calling method.
void CheckTextIndex(int index, const char* what) {
  if (index < 0 || index > 2) throw ESpreadsheet(std::string("[TsPageLayout.") + what + "] Illegal index.");
}

void CheckSection(TsHeaderFooterSectionIndex section, const char* what) {
  if (section < hfsLeft || section > hfsRight)
    throw ESpreadsheet(std::string("[TsPageLayout.") + what + "] Illegal index.");
}

bool HasImageCode(const std::string& s) {
  return s.find("&G") != std::string::npos || s.find("&g") != std::string::npos;
}

// Round-trips the text through its three sections. For example, "&LTitle" with the section whose
// value is 2 gives parts "Title", "", "" and then "&LTitle&R&G". A section already holding "&G" or
// "&g" leaves the text untouched.
void AddImageCode(std::string& text, TsHeaderFooterSectionIndex section) {
  std::string parts[3];
  TsPageLayout::SplitHeaderFooterText(text, parts[0], parts[1], parts[2]);
  std::string& part = parts[static_cast<size_t>(section)];
  if (HasImageCode(part)) return;
  part += "&G";
  text = TsPageLayout::JoinHeaderFooterText(parts[0], parts[1], parts[2]);
}

} // namespace

void InitHeaderFooterImageRecord(TsHeaderFooterImage& image) {
  image.Index = -1;
}

TsPageLayout::TsPageLayout(TsWorksheet* worksheet)
    : LeftMargin(InToMM(0.7)), RightMargin(InToMM(0.7)), TopMargin(InToMM(0.787401575)),
      BottomMargin(InToMM(0.787401575)), HeaderMargin(InToMM(0.3)), FooterMargin(InToMM(0.3)),
      FWorksheet(worksheet) {}

// The whole object is copied first, then the owning worksheet is put back, so a layout copied from
// another sheet stays attached to its own.
void TsPageLayout::Assign(const TsPageLayout& source) {
  TsWorksheet* keep = FWorksheet;
  *this = source;
  FWorksheet = keep;
}

void TsPageLayout::SetStartPageNumber(int32_t n) {
  StartPageNumber = n;
  Options |= 1u << poUseStartPageNumber;
}

// Scaling and fit-to-pages exclude each other through poFitPages: this setter clears the bit and
// the fit setters set it, so the last setter called decides. The other values stay stored.
void TsPageLayout::SetScalingFactor(int32_t n) {
  ScalingFactor = n;
  Options &= ~(1u << poFitPages);
}

void TsPageLayout::SetFitWidthToPages(int32_t n) {
  FitWidthToPages = n;
  Options |= 1u << poFitPages;
}

void TsPageLayout::SetFitHeightToPages(int32_t n) {
  FitHeightToPages = n;
  Options |= 1u << poFitPages;
}

void TsPageLayout::SetHeaders(int index, const std::string& text) {
  CheckTextIndex(index, "SetHeaders");
  Headers[static_cast<size_t>(index)] = text;
}

void TsPageLayout::SetFooters(int index, const std::string& text) {
  CheckTextIndex(index, "SetFooters");
  Footers[static_cast<size_t>(index)] = text;
}

const std::string& TsPageLayout::GetHeaders(int index) const {
  CheckTextIndex(index, "GetHeaders");
  return Headers[static_cast<size_t>(index)];
}

const std::string& TsPageLayout::GetFooters(int index) const {
  CheckTextIndex(index, "GetFooters");
  return Footers[static_cast<size_t>(index)];
}

// Arguments may come in either order: (5, 2) stores {2, 5}. Any stored row makes HasRepeatedRows
// true, since only the initial 0xFFFFFFFF marks none.
void TsPageLayout::SetRepeatedRows(uint32_t first, uint32_t last) {
  RepeatedRows = {std::min(first, last), std::max(first, last)};
}

void TsPageLayout::SetRepeatedCols(uint32_t first, uint32_t last) {
  RepeatedCols = {std::min(first, last), std::max(first, last)};
}

int32_t TsPageLayout::GetHeaderImageIndex(TsHeaderFooterSectionIndex section) const {
  CheckSection(section, "GetHeaderImageIndex");
  return HeaderImages[static_cast<size_t>(section)].Index;
}

int32_t TsPageLayout::GetFooterImageIndex(TsHeaderFooterSectionIndex section) const {
  CheckSection(section, "GetFooterImageIndex");
  return FooterImages[static_cast<size_t>(section)].Index;
}

// The image index is kept per section and shared by all three header texts, while the "&G" code
// goes only into the text at headerIndex. Both indexes are checked before anything changes.
void TsPageLayout::AddHeaderImage(int headerIndex, TsHeaderFooterSectionIndex section, int32_t imageIndex) {
  CheckTextIndex(headerIndex, "AddHeaderImage");
  CheckSection(section, "AddHeaderImage");
  HeaderImages[static_cast<size_t>(section)].Index = imageIndex;
  AddImageCode(Headers[static_cast<size_t>(headerIndex)], section);
}

void TsPageLayout::AddFooterImage(int footerIndex, TsHeaderFooterSectionIndex section, int32_t imageIndex) {
  CheckTextIndex(footerIndex, "AddFooterImage");
  CheckSection(section, "AddFooterImage");
  FooterImages[static_cast<size_t>(section)].Index = imageIndex;
  AddImageCode(Footers[static_cast<size_t>(footerIndex)], section);
}

int TsPageLayout::AddPrintRange(uint32_t row1, uint32_t col1, uint32_t row2, uint32_t col2) {
  TsCellRange r;
  r.Row1 = std::min(row1, row2);
  r.Row2 = std::max(row1, row2);
  r.Col1 = std::min(col1, col2);
  r.Col2 = std::max(col1, col2);
  PrintRanges.push_back(r);
  return static_cast<int>(PrintRanges.size()) - 1;
}

bool TsPageLayout::HasHeader() const {
  return std::any_of(Headers.begin(), Headers.end(), [](const std::string& s) { return !s.empty(); });
}

bool TsPageLayout::HasFooter() const {
  return std::any_of(Footers.begin(), Footers.end(), [](const std::string& s) { return !s.empty(); });
}

bool TsPageLayout::HasHeaderFooterImages() const {
  auto shown = [](const TsHeaderFooterImage& image) { return image.Index >= 0; };
  return std::any_of(HeaderImages.begin(), HeaderImages.end(), shown) ||
         std::any_of(FooterImages.begin(), FooterImages.end(), shown);
}

// Bit i marks section i, so images in sections 0 and 2 give 5.
TsHeaderFooterSectionSet TsPageLayout::GetHeaderImageSections() const {
  TsHeaderFooterSectionSet sections = 0;
  for (size_t i = 0; i < HeaderImages.size(); ++i)
    if (HeaderImages[i].Index >= 0) sections |= 1u << i;
  return sections;
}

const TsCellRange& TsPageLayout::GetPrintRange(int index) const {
  if (index < 0 || index >= NumPrintRanges())
    throw ESpreadsheet("[TsPageLayout.GetPrintRange] Illegal index.");
  return PrintRanges[static_cast<size_t>(index)];
}

// The text ends at the first NUL character, if any. Codes are matched in either case, and the last
// of each kind wins. Each section then runs from after its code to the next code in L, C, R order,
// or to the end: "&LA&CB&RC" gives "A", "B" and "C". Text before the first code belongs to no
// section. A code out of that order yields empty or longer pieces: "&RX&LY" gives an empty left
// part and a right part of "X&LY".
void TsPageLayout::SplitHeaderFooterText(const std::string& text, std::string& left, std::string& center,
                                         std::string& right) {
  left.clear();
  center.clear();
  right.clear();
  size_t n = text.find('\0');
  if (n == std::string::npos) n = text.size();
  // Positions (0-based) of the last "&L", "&C" and "&R"; npos when absent.
  size_t pos[3] = {std::string::npos, std::string::npos, std::string::npos};
  for (size_t i = 0; i + 1 < n; ++i) {
    if (text[i] != '&') continue;
    switch (text[i + 1]) {
    case 'L':
    case 'l':
      pos[0] = i;
      break;
    case 'C':
    case 'c':
      pos[1] = i;
      break;
    case 'R':
    case 'r':
      pos[2] = i;
      break;
    default:
      break;
    }
    ++i; // the character after "&" belongs to the code, so "&&" never starts a section
  }
  // Bounds are clamped to the NUL-cut length, and a range that ends at or before its start gives
  // an empty piece.
  auto piece = [&](size_t from, size_t to) {
    from = std::min(from, n);
    to = std::min(to, n);
    return to > from ? text.substr(from, to - from) : std::string();
  };
  const size_t npos = std::string::npos;
  if (pos[0] != npos) left = piece(pos[0] + 2, pos[1] != npos ? pos[1] : pos[2] != npos ? pos[2] : n);
  if (pos[1] != npos) center = piece(pos[1] + 2, pos[2] != npos ? pos[2] : n);
  if (pos[2] != npos) right = piece(pos[2] + 2, n);
}

// A text with only a centre part is returned bare, without "&C": "&CX" splits to centre "X" and
// joins back as "X". Empty parts are left out, and the rest are kept in L, C, R order.
std::string TsPageLayout::JoinHeaderFooterText(const std::string& left, const std::string& center,
                                               const std::string& right) {
  if (left.empty() && right.empty()) return center;
  std::string s;
  if (!left.empty()) s += "&L" + left;
  if (!center.empty()) s += "&C" + center;
  if (!right.empty()) s += "&R" + right;
  return s;
}
