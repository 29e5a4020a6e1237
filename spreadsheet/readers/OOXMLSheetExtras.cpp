// Sheet views, protection, page setup, hyperlinks and comments of the Office Open XML reader.
#include <cmath>
#include <unordered_map>

#include "platform/format/FloatText.h"
#include "platform/rtl/StrUtils.h"
#include "spreadsheet/CellReference.h"
#include "spreadsheet/PageLayout.h"
#include "spreadsheet/PaperSize.h"
#include "spreadsheet/ReadObserver.h"
#include "spreadsheet/SpreadNumUtils.h"
#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/OOXMLCommon.h"
#include "spreadsheet/readers/OOXMLReader.h"

using platform::xml::Node;

namespace {

// Inserts a carriage return before each line feed that lacks one, so "a\nb" becomes "a\r\nb",
// while "a\r\nb" and a lone "\r" are left as they are.
std::string CrLf(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
    out += s[i];
  }
  return out;
}

} // namespace

void TsSpreadOOXMLReader::ReadSheetPr(const Node* node) {
  if (!node) return;
  // Only tabColor children are used; other sheetPr children are passed over.
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling())
    if (c->Name() == "tabColor") FWorksheet->SetTabColor(ReadColor(c));
}

void TsSpreadOOXMLReader::ReadSheetViews(const Node* node) {
  if (!node) return;
  for (const Node* v = node->FirstChild(); v; v = v->NextSibling()) {
    if (!ooxml::Is(v, "sheetView")) continue;
    // The grid-line and header flags are only ever cleared here, never set, so a sheet keeps
    // whatever defaults it had unless a view says "false".
    if (ooxml::StrIsFalse(GetAttrValue(v, "showGridLines"))) FWorksheet->Options &= ~soShowGridLines;
    if (ooxml::StrIsFalse(GetAttrValue(v, "showRowColHeaders"))) FWorksheet->Options &= ~soShowHeaders;
    if (ooxml::StrIsTrue(GetAttrValue(v, "tabSelected"))) Book()->SelectSheet(FWorksheet);
    if (ooxml::StrIsTrue(GetAttrValue(v, "windowProtection"))) FWorksheet->Options |= soPanesProtection;
    // zoomScale is a percentage, so "150" gives a zoom factor of 1.5.
    if (v->FindAttribute("zoomScale"))
      FWorksheet->SetZoomFactor(ooxml::ToFloat(GetAttrValue(v, "zoomScale"), FPointFormatSettings) * 0.01);
    std::string rtl = GetAttrValue(v, "rightToLeft");
    // A missing or false rightToLeft means left-to-right; a value that is neither true nor false
    // leaves the sheet's current mode unchanged.
    if (!v->FindAttribute("rightToLeft") || ooxml::StrIsFalse(rtl))
      FWorksheet->SetBiDiMode(bdLTR);
    else if (ooxml::StrIsTrue(rtl))
      FWorksheet->SetBiDiMode(bdRTL);
    for (const Node* c = v->FirstChild(); c; c = c->NextSibling()) {
      if (ooxml::Is(c, "pane")) {
        // Split panes that are not frozen are skipped entirely, so their split sizes are never
        // stored.
        if (GetAttrValue(c, "state") != "frozen") continue;
        FWorksheet->Options |= soHasFrozenPanes;
        // Reads a split count as a float, clamps it to the range 0 to kMaxRows and rounds half
        // away from zero. For example, "2.5" gives 3 and "-4" gives 0. A missing attribute leaves
        // the field untouched.
        auto split = [&](const char* name, uint32_t& out) {
          if (!c->FindAttribute(name)) return;
          double x = ooxml::ToFloat(GetAttrValue(c, name), FPointFormatSettings);
          int64_t n = RoundHalfAwayFromZero(std::clamp(x, 0.0, double(kMaxRows)));
          out = static_cast<uint32_t>(n);
        };
        split("xSplit", FWorksheet->LeftPaneWidth);
        split("ySplit", FWorksheet->TopPaneHeight);
      } else if (ooxml::Is(c, "selection")) {
        std::string cell = GetAttrValue(c, "activeCell");
        uint32_t r, col;
        // Only a non-empty activeCell that parses as a cell reference moves the selection; an
        // unparsable one is ignored without a message.
        if (!cell.empty() && ParseCellString(cell, r, col)) FWorksheet->SelectCell(r, col);
      }
    }
  }
}

void TsSpreadOOXMLReader::ReadSheetProtection(const Node* node) {
  if (!node) return;
  TsCryptoInfo info;
  // A legacy "password" hash takes precedence over the hashValue form, and it implies algorithm 1
  // without a salt or spin count.
  if (node->FindAttribute("password")) {
    info.PasswordHash = GetAttrValue(node, "password");
    info.Algorithm = 1;
  } else if (node->FindAttribute("hashValue")) {
    info.PasswordHash = GetAttrValue(node, "hashValue");
    std::string alg = GetAttrValue(node, "algorithmName");
    info.Algorithm = StrToAlgorithm(alg);
    // An unknown algorithm name is reported but still stored as algorithm 0, and the hash, salt
    // and spin count are kept.
    if (info.Algorithm == 0)
      Book()->AddErrorMsg("Found unknown encryption algorithm \"" + alg + "\" for worksheet protection");
    info.SaltValue = GetAttrValue(node, "saltValue");
    // A missing or non-numeric spinCount becomes 0.
    info.SpinCount = platform::rtl::StrToIntDef(GetAttrValue(node, "spinCount"), 0);
  }
  FWorksheet->CryptoInfo = info;
  // The mask starts with bits 0 to 10 set. With no attributes at all, the first loop clears bits 8
  // and 10 and the second keeps the rest, so the result is 767.
  uint32_t p = 2047;
  // Bits set only by "true"...
  for (auto [name, bit] :
       {std::pair{"sheet", 8}, {"selectLockedCells", 11}, {"selectUnlockedCells", 12}, {"objects", 10}}) {
    std::string v = GetAttrValue(node, name);
    if (ooxml::StrIsTrue(v))
      p |= 1u << bit;
    else if (!node->FindAttribute(name) || ooxml::StrIsFalse(v))
      p &= ~(1u << bit);
  }
  // ... and bits cleared only by "false".
  for (auto [name, bit] : {std::pair{"deleteColumns", 3},
                           {"deleteRows", 4},
                           {"formatCells", 0},
                           {"formatColumns", 1},
                           {"formatRows", 2},
                           {"insertColumns", 5},
                           {"insertHyperlinks", 7},
                           {"insertRows", 6},
                           {"sort", 9}}) {
    std::string v = GetAttrValue(node, name);
    // In this group, a missing attribute sets the bit, while values other than true or false leave
    // it as it was.
    if (ooxml::StrIsFalse(v))
      p &= ~(1u << bit);
    else if (!node->FindAttribute(name) || ooxml::StrIsTrue(v))
      p |= 1u << bit;
  }
  FWorksheet->Protection = p;
  // The sheet is always marked protected once a sheetProtection node is present, even if every
  // permission bit ends up set.
  FWorksheet->Protect(true);
}

void TsSpreadOOXMLReader::ReadHyperlinks(const Node* node) {
  if (!node) return;
  // Called with the sheet's hyperlinks element first, and later with the first Relationship of the
  // sheet's relationships, which fills in targets for the entries collected here.
  if (ooxml::Is(node, "hyperlinks")) {
    for (const Node* c = node->FirstChild(); c; c = c->NextSibling()) {
      if (!ooxml::Is(c, "hyperlink")) continue;
      THyperlinkListData data;
      data.ID = GetAttrValue(c, "r:id");
      data.CellRef = GetAttrValue(c, "ref");
      data.TextMark = GetAttrValue(c, "location");
      data.Display = GetAttrValue(c, "display");
      data.ToolTip = GetAttrValue(c, "tooltip");
      data.Worksheet = FWorksheet;
      FHyperlinkList.push_back(std::move(data));
    }
  } else if (ooxml::Is(node, "Relationship")) {
    // The sheet's links by relationship id (the first of each id), looked up per relationship.
    std::unordered_map<std::string, size_t> byId;
    // Only this sheet's entries are indexed. emplace keeps the first index for a repeated id, so a
    // later duplicate link gets no target.
    for (size_t i = SheetHyperlinksStart(); i < FHyperlinkList.size(); ++i)
      byId.emplace(FHyperlinkList[i].ID, i);
    // Walks r across its following siblings, so the caller passes the first Relationship node
    // rather than its parent.
    for (const Node* r = node; r; r = r->NextSibling()) {
      if (!ooxml::Is(r, "Relationship")) continue;
      if (!ooxml::EndsWith(GetAttrValue(r, "Type"), "/relationships/hyperlink")) continue;
      std::string id = GetAttrValue(r, "Id");
      if (id.empty()) continue;
      if (auto it = byId.find(id); it != byId.end()) {
        THyperlinkListData& h = FHyperlinkList[it->second];
        std::string target = GetAttrValue(r, "Target");
        // An empty Target keeps any target the entry already had.
        if (!target.empty()) h.Target = target;
        if (GetAttrValue(r, "TargetMode") != "External") {
          h.Target.clear();
          h.TextMark.clear();
        }
      }
    }
  }
}

// The links of the sheet being read are the last ones of the list: those of earlier sheets are
// not looked at again.
size_t TsSpreadOOXMLReader::SheetHyperlinksStart() const {
  // Works only because each sheet's entries are appended as one block at the end of the list. An
  // entry from another sheet in between would stop the walk early.
  size_t start = FHyperlinkList.size();
  while (start > 0 && FHyperlinkList[start - 1].Worksheet == FWorksheet)
    --start;
  return start;
}

void TsSpreadOOXMLReader::ApplyHyperlinks() {
  TsWorkbook* book = Book();
  // Must run after both ReadHyperlinks passes for the sheet, so that targets from the
  // relationships are already merged in.
  for (size_t i = SheetHyperlinksStart(); i < FHyperlinkList.size(); ++i) {
    const THyperlinkListData& h = FHyperlinkList[i];
    uint32_t r1, c1, r2, c2;
    bool ok = h.CellRef.find(':') != std::string::npos
                  ? ParseCellRangeString(h.CellRef, r1, c1, r2, c2)
                  : (ParseCellString(h.CellRef, r1, c1) && ((r2 = r1), (c2 = c1), true));
    // An unparsable ref aborts the whole read by throwing, whereas ranges that are out of bounds
    // or over budget are only reported and skipped.
    if (!ok) throw ESpreadsheetReader("Invalid hyperlink range \"" + h.CellRef + "\".");
    // Reversed corners are normalised, so "B3:A1" covers the same cells as "A1:B3".
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    if (r2 >= kMaxRows || c2 >= kMaxCols) {
      book->AddErrorMsg("Hyperlink range " + h.CellRef + " lies beyond the format's limits; ignored.");
      continue;
    }
    // The count is computed in 64 bits so that wide ranges cannot overflow. For example, A1:B3
    // gives 3 × 2 = 6 cells. A single cell never draws on the cell budget.
    uint64_t count = uint64_t(r2 - r1 + 1) * (c2 - c1 + 1);
    if (count > 1 && !book->TakeCellBudget(count)) {
      book->AddErrorMsg("Hyperlink range " + h.CellRef + " exceeds the cell budget; ignored.");
      continue;
    }
    // With no target the link is an internal "#" + location. With both parts, for example
    // "doc.xlsx" and "Sheet1!A1", it becomes "doc.xlsx#Sheet1!A1".
    std::string link;
    if (h.Target.empty())
      link = "#" + h.TextMark;
    else if (!h.TextMark.empty())
      link = h.Target + "#" + h.TextMark;
    else
      link = h.Target;
    for (uint32_t r = r1; r <= r2; ++r)
      for (uint32_t c = c1; c <= c2; ++c) {
        // The link shows in a cell without a value (or one that showed an older link).
        if (TsReadObserver* observer = book->ReadObserver) {
          const TCell* cell = FWorksheet->FindCell(r, c);
          // The observer is told about the row before the write, and only when the write changes
          // what the cell shows; cells holding other content are written without notice.
          if (!cell || cell->ContentType == cctEmpty || (cell->Flags & cfHyperlink) != 0)
            observer->RowsChanging(*FWorksheet, r, r);
        }
        FWorksheet->WriteHyperlinkAt(r, c, link, h.ToolTip);
      }
  }
}

void TsSpreadOOXMLReader::ReadPrintOptions(const Node* node) {
  if (!node) return;
  // Each of these options can only be set here, never cleared, so earlier bits survive.
  if (ooxml::StrIsTrue(GetAttrValue(node, "headings"))) FWorksheet->PageLayout->Options |= 1u << 1;
  if (ooxml::StrIsTrue(GetAttrValue(node, "gridLines"))) FWorksheet->PageLayout->Options |= 1u << 0;
}

void TsSpreadOOXMLReader::ReadPageMargins(const Node* node) {
  if (!node) return;
  TsPageLayout& pl = *FWorksheet->PageLayout;
  auto margin = [&](const char* name, double& out) {
    // The length is converted to points with inches as the default unit, then from points to
    // millimetres. For example, "0.75" gives 54 pt and then 19.05 mm.
    if (node->FindAttribute(name)) out = HTMLLengthStrToPts(GetAttrValue(node, name), "in") * 25.4 / 72;
  };
  margin("left", pl.LeftMargin);
  margin("right", pl.RightMargin);
  margin("top", pl.TopMargin);
  margin("bottom", pl.BottomMargin);
  margin("header", pl.HeaderMargin);
  margin("footer", pl.FooterMargin);
}

void TsSpreadOOXMLReader::ReadPageSetup(const Node* node) {
  if (!node) return;
  TsPageLayout& pl = *FWorksheet->PageLayout;
  if (node->FindAttribute("paperSize")) {
    int code = platform::rtl::StrToInt(GetAttrValue(node, "paperSize"));
    // The paper code sets the page width and height together.
    PaperSizeOfCode(code, pl.PageWidth, pl.PageHeight);
  }
  std::string o = GetAttrValue(node, "orientation");
  // Any other orientation value, or none, keeps the current orientation.
  if (o == "portrait") pl.Orientation = spoPortrait;
  if (o == "landscape") pl.Orientation = spoLandscape;
  if (node->FindAttribute("scale")) pl.SetScalingFactor(platform::rtl::StrToInt(GetAttrValue(node, "scale")));
  if (node->FindAttribute("fitToHeight"))
    pl.SetFitHeightToPages(platform::rtl::StrToInt(GetAttrValue(node, "fitToHeight")));
  if (node->FindAttribute("fitToWidth"))
    pl.SetFitWidthToPages(platform::rtl::StrToInt(GetAttrValue(node, "fitToWidth")));
  if (node->FindAttribute("firstPageNumber"))
    pl.SetStartPageNumber(platform::rtl::StrToInt(GetAttrValue(node, "firstPageNumber")));
  // Unlike the flags that follow, this bit is cleared when the attribute is not true, so a missing
  // attribute turns start-page numbering off.
  if (ooxml::StrIsTrue(GetAttrValue(node, "useFirstPageNumber")))
    pl.Options |= 1u << poUseStartPageNumber;
  else
    pl.Options &= ~(1u << poUseStartPageNumber);
  if (GetAttrValue(node, "pageOrder") == "overThenDown") pl.Options |= 1u << 2;
  if (ooxml::StrIsTrue(GetAttrValue(node, "blackAndWhite"))) pl.Options |= 1u << 3;
  if (ooxml::StrIsTrue(GetAttrValue(node, "draft"))) pl.Options |= 1u << 4;
}

void TsSpreadOOXMLReader::ReadColRowBreaks(const Node* node) {
  if (!node) return;
  // The same routine reads row breaks; any node name other than colBreaks is treated as rows.
  bool cols = node->Name() == "colBreaks";
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling()) {
    if (c->Name() != "brk") continue;
    int id = 0;
    // Only manual breaks (man="1") with a numeric id are kept. An id outside the column or row
    // limit is dropped at the next check.
    if (!platform::rtl::TryStrToInt(GetAttrValue(c, "id"), id) || GetAttrValue(c, "man") != "1") continue;
    if (id < 0 || static_cast<uint32_t>(id) >= (cols ? kMaxCols : kMaxRows)) continue;
    if (cols)
      FWorksheet->AddPageBreakToCol(static_cast<uint32_t>(id));
    else
      FWorksheet->AddPageBreakToRow(static_cast<uint32_t>(id));
  }
}

void TsSpreadOOXMLReader::ReadHeaderFooter(const Node* node) {
  if (!node) return;
  TsPageLayout& pl = *FWorksheet->PageLayout;
  if (ooxml::StrIsTrue(GetAttrValue(node, "differentOddEven"))) pl.Options |= 1u << 11;
  if (ooxml::StrIsTrue(GetAttrValue(node, "differentFirst"))) pl.Options |= 1u << 12;
  static constexpr std::string_view headers[] = {"firstHeader", "oddHeader", "evenHeader"};
  static constexpr std::string_view footers[] = {"firstFooter", "oddFooter", "evenFooter"};
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling()) {
    std::string_view name = c->Name();
    // An "x:" prefix is stripped so that prefixed and unprefixed children match the same names.
    if (name.substr(0, 2) == "x:") name = name.substr(2);
    // Index 0 is the first page, 1 is odd pages and 2 is even pages, in the same order for headers
    // and footers.
    for (int i = 0; i < 3; ++i) {
      if (name == headers[i]) pl.SetHeaders(i, CrLf(GetNodeValue(c)));
      if (name == footers[i]) pl.SetFooters(i, CrLf(GetNodeValue(c)));
    }
  }
}

void TsSpreadOOXMLReader::ReadComments(const Node* node) {
  if (!node) return;
  for (const Node* comment = node->FirstChild(); comment; comment = comment->NextSibling()) {
    // Only element children that carry a ref are treated as comments.
    if (!comment->IsElement() || !comment->FindAttribute("ref")) continue;
    std::string ref = GetAttrValue(comment, "ref");
    std::string text;
    for (const Node* t = comment->FirstChild(); t; t = t->NextSibling()) {
      for (const Node* run = t->FirstChild(); run; run = run->NextSibling()) {
        // Plain comments hold their text in a t element of the text element itself.
        if (ooxml::Is(run, "t")) {
          text += GetNodeValue(run);
          continue;
        }
        for (const Node* leaf = run->FirstChild(); leaf; leaf = leaf->NextSibling())
          if (ooxml::Is(leaf, "t")) text += GetNodeValue(leaf);
      }
      uint32_t r, c;
      // An empty text, an unparsable ref or a cell beyond the format's limits means no comment is
      // written.
      if (!text.empty() && ParseCellString(ref, r, c) && r < kMaxRows && c < kMaxCols)
        FWorksheet->WriteCommentAt(r, c, CrLf(text));
    }
  }
}
