// Styles part of the Office Open XML reader: colours, palette, theme, fonts, fills, borders,
// number formats and cell formats.
#include <strings.h>

#include "platform/rtl/StrUtils.h"
#include "spreadsheet/NumFormatParams.h"
#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/OOXMLCommon.h"
#include "spreadsheet/readers/OOXMLReader.h"

using platform::xml::Node;

namespace {

// True when the node's name is "#text"; ReadFonts uses it with IsElement to skip character data
// between font elements.
bool IsText(const Node* n) {
  return n->Name() == "#text";
}

// Returns index unchanged when it addresses one of count entries, else raises ESpreadsheetReader:
// index 5 with count 5 throws "List index (5) out of bounds", as does any negative index.
int CheckedIndex(int index, size_t count) {
  if (index < 0 || static_cast<size_t>(index) >= count)
    throw ESpreadsheetReader("List index (" + std::to_string(index) + ") out of bounds");
  return index;
}

} // namespace

// Turns a colour element into a TsColor by trying its attributes in a fixed order: auto (only when
// it reads as true), then rgb, indexed and theme. The first one present decides, and an element
// with none of them gives 0.
TsColor TsSpreadOOXMLReader::ReadColor(const Node* node) {
  std::string autoText = GetAttrValue(node, "auto");
  for (char& c : autoText)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  // An automatic fgColor gives 0; any other automatic colour gives scTransparent.
  if (autoText == "1" || autoText == "true") return ooxml::Is(node, "fgColor") ? 0 : scTransparent;
  if (node->FindAttribute("rgb")) {
    std::string s = GetAttrValue(node, "rgb");
    // A value without a leading '#' gets one, so "FF00FF00" becomes "#FF00FF00". The
    // nine-character form then loses its alpha pair and becomes "#00FF00".
    if (s.empty() || s[0] != '#') s.insert(0, 1, '#');
    if (s.size() == 9) s.erase(1, 2); // #AARRGGBB: the alpha byte is dropped
    return HTMLColorStrToColor(s) & 0x00FFFFFF;
  }
  if (node->FindAttribute("indexed")) {
    int i = platform::rtl::StrToInt(GetAttrValue(node, "indexed"));
    // An index up to 63 that the palette from ReadPalette holds is read from it. Otherwise 65
    // gives 0xFFFFFF, 67 and 78 give 0x808080, and other indexes above 63 or beyond the palette
    // give 0.
    if (i <= 63 && i < FPalette.GetCount()) return FPalette.GetColor(i);
    if (i == 65) return 0xFFFFFF;
    if (i == 67 || i == 78) return 0x808080;
    return 0;
  }
  if (node->FindAttribute("theme")) {
    int t = platform::rtl::StrToInt(GetAttrValue(node, "theme"));
    if (t < 0 || t >= static_cast<int>(FThemeColors.size())) return 0;
    // The first two theme slots trade places, as do the next two: theme="0" reads FThemeColors[1]
    // and theme="3" reads FThemeColors[2]. Indexes from 4 up are used as they are.
    if (t == 0 || t == 2)
      ++t;
    else if (t == 1 || t == 3)
      --t;
    // Needed after the swap: with a single stored colour, theme="0" passes the first check but
    // becomes index 1.
    if (t >= static_cast<int>(FThemeColors.size())) return 0;
    TsColor color = FThemeColors[static_cast<size_t>(t)];
    // The tint is parsed with the point-decimal settings and applied to the theme colour through
    // TintedColor.
    if (node->FindAttribute("tint"))
      color = TintedColor(color, ooxml::ToFloat(GetAttrValue(node, "tint"), FPointFormatSettings));
    return color;
  }
  return 0;
}

// Rebuilds the indexed palette from the built-in and Excel colours, then lets the file's
// indexedColors overwrite it from index 0 in document order. Without a node the default palette
// stays.
void TsSpreadOOXMLReader::ReadPalette(const Node* node) {
  FPalette.Clear();
  FPalette.AddBuiltinColors(false);
  FPalette.AddExcelColors();
  // n is the default palette's size and the limit for overwriting: later rgbColor entries are
  // appended instead, until the palette holds 1024 colours.
  int n = FPalette.GetCount();
  if (!node) return;
  int i = 0;
  for (const Node* ic = node->FirstChild(); ic; ic = ic->NextSibling()) {
    if (!ooxml::Is(ic, "indexedColors")) continue;
    for (const Node* c = ic->FirstChild(); c; c = c->NextSibling()) {
      if (!ooxml::Is(c, "rgbColor")) continue;
      std::string rgb = GetAttrValue(c, "rgb");
      // An rgbColor without rgb is skipped and uses up no index, so the next colour takes its
      // place.
      if (rgb.empty()) continue;
      // Eight digits are AARRGGBB; dropping the first two keeps RRGGBB.
      if (rgb.size() == 8) rgb = rgb.substr(2);
      TsColor color = HTMLColorStrToColor("#" + rgb) & 0x00FFFFFF;
      if (i < n) {
        FPalette.SetColor(i, color);
        ++i;
      } else if (FPalette.GetCount() < 1024) {
        FPalette.AddColor(color);
      }
    }
  }
}

// Only a:clrScheme children are read. Since ReadThemeColors clears the list first, a later scheme
// replaces an earlier one.
void TsSpreadOOXMLReader::ReadThemeElements(const Node* node) {
  if (!node) return;
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling())
    if (c->Name() == "a:clrScheme") ReadThemeColors(c);
}

// Fills the list that ReadColor's theme attribute indexes, in document order. a:dk1 and a:lt1 take
// the lastClr attribute of their first element child; a:dk2, a:lt2, a:accent1 to a:accent6,
// a:hlink and a:folHlink take its val attribute, and other elements are skipped.
void TsSpreadOOXMLReader::ReadThemeColors(const Node* node) {
  FThemeColors.clear();
  if (!node) return;
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling()) {
    std::string_view n = c->Name();
    std::string text;
    const Node* first = c->FirstChild();
    // Skips white space and other non-element children, so the colour element itself is the one
    // read.
    while (first && !first->IsElement())
      first = first->NextSibling();
    if (n == "a:dk1" || n == "a:lt1")
      text = GetAttrValue(first, "lastClr");
    else if (n == "a:dk2" || n == "a:lt2" || n == "a:hlink" || n == "a:folHlink" ||
             (n.size() == 9 && n.substr(0, 8) == "a:accent" && n[8] >= '1' && n[8] <= '6'))
      text = GetAttrValue(first, "val");
    else
      continue;
    // Only a non-empty value is stored, prefixed with '#' for HTMLColorStrToColor and masked to 24
    // bits.
    if (!text.empty()) FThemeColors.push_back(HTMLColorStrToColor("#" + text) & 0x00FFFFFF);
  }
}

// Reads one font element, from the styles part or from a rich-text run, into FontList and returns
// its position there. Properties start from the workbook's default font, or Arial 10 when there is
// none, and each child element overrides one of them.
int TsSpreadOOXMLReader::ReadFont(const Node* node) {
  // Taken before the push, so the first font read becomes the workbook's default name and size.
  bool wasEmpty = FontList.empty();
  TsWorkbook* book = Book();
  std::string name = "Arial";
  float size = 10;
  TsFontStyles style = 0;
  TsColor color = 0;
  TsFontPosition position = fpNormal;
  if (const TsFont* def = book->GetDefaultFont()) {
    name = def->FontName;
    size = def->Size;
    style = def->Style;
    color = def->Color;
    position = def->Position;
  }
  // An rFont child marks run properties, and only those are matched against existing fonts. Styles
  // fonts are always appended, so fontId values in ReadCellXfs address them by position.
  bool stylesFont = true;
  for (const Node* c = node ? node->FirstChild() : nullptr; c; c = c->NextSibling()) {
    if (!c->IsElement()) continue;
    std::string val = GetAttrValue(c, "val");
    if (ooxml::Is(c, "name") || ooxml::Is(c, "rFont")) {
      if (!val.empty()) name = val;
      if (ooxml::Is(c, "rFont")) stylesFont = false;
    } else if (ooxml::Is(c, "sz")) {
      if (!val.empty()) size = static_cast<float>(ooxml::ToFloat(val, FPointFormatSettings));
    } else if (ooxml::Is(c, "b")) {
      // An empty val turns the flag on, as in <b/>; the same holds for italic.
      if (val.empty() || ooxml::StrIsTrue(val)) style |= fssBold;
    } else if (ooxml::Is(c, "i")) {
      if (val.empty() || ooxml::StrIsTrue(val)) style |= fssItalic;
    } else if (ooxml::Is(c, "u")) {
      // Underline and strike-out are on for any value that does not read as false, an empty one
      // included.
      if (!ooxml::StrIsFalse(val)) style |= fssUnderline;
    } else if (ooxml::Is(c, "strike")) {
      if (!ooxml::StrIsFalse(val)) style |= fssStrikeOut;
    } else if (ooxml::Is(c, "vertAlign")) {
      // Any vertAlign value other than superscript or subscript resets the position to normal.
      position = val == "superscript" ? fpSuperscript : val == "subscript" ? fpSubscript : fpNormal;
    } else if (ooxml::Is(c, "color")) {
      color = ReadColor(c);
    }
  }
  // A run font reuses an earlier entry equal in name (case-insensitive), size, style, colour and
  // position, so two runs in the same bold 11-point font share one index.
  if (!stylesFont) {
    for (size_t i = 0; i < FontList.size(); ++i) {
      const TsFont& f = *FontList[i];
      if (strcasecmp(f.FontName.c_str(), name.c_str()) == 0 && f.Size == size && f.Style == style &&
          f.Color == color && f.Position == position)
        return static_cast<int>(i);
    }
  }
  FontList.push_back(std::make_unique<TsFont>(name, size, style, color, position));
  // A parallel entry of -1 marks the font as not yet mapped to a workbook font; ReadCellXfs fills
  // it on first use.
  FFontToWorkbook.push_back(-1);
  if (wasEmpty) book->SetDefaultFont(name, size);
  return static_cast<int>(FontList.size()) - 1;
}

// The indexes ReadFont returns are not needed here, because each styles font is appended in order.
void TsSpreadOOXMLReader::ReadFonts(const Node* node) {
  if (!node) return;
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling())
    if (!IsText(c) && c->IsElement()) ReadFont(c);
}

// Adds one TFillListData for each element child of each fill, in order, for fillId lookups.
// Pattern fills keep their patternType and colours (defaults 0xFFFFFF and 0), and a gradient fill
// uses the colour of its first stop for both. Any other kind is recorded and reported to the
// workbook's error messages.
void TsSpreadOOXMLReader::ReadFills(const Node* node) {
  if (!node) return;
  for (const Node* fill = node->FirstChild(); fill; fill = fill->NextSibling()) {
    if (!fill->IsElement()) continue;
    for (const Node* c = fill->FirstChild(); c; c = c->NextSibling()) {
      if (!c->IsElement()) continue;
      TFillListData data;
      if (ooxml::Is(c, "patternFill")) {
        data.PatternType = GetAttrValue(c, "patternType");
        data.FgColor = 0xFFFFFF;
        data.BgColor = 0;
        for (const Node* col = c->FirstChild(); col; col = col->NextSibling()) {
          if (ooxml::Is(col, "fgColor"))
            data.FgColor = ReadColor(col);
          else if (ooxml::Is(col, "bgColor"))
            data.BgColor = ReadColor(col);
        }
      } else if (ooxml::Is(c, "gradientFill")) {
        const Node* stop = ooxml::Child(c, "stop");
        const Node* color = ooxml::Child(stop, "color");
        if (color) data.FgColor = data.BgColor = ReadColor(color);
        // "GradientFill <position>" matches none of ReadCellXfs's pattern names, so such a fill
        // sets no background style.
        data.PatternType = "GradientFill " + std::to_string(FFillList.size());
      } else {
        data.PatternType = "Unsupported " + std::string(c->Name());
        Book()->AddErrorMsg("ReadFills: Unsupported pattern node " + std::string(c->Name()));
      }
      FFillList.push_back(std::move(data));
    }
  }
}

// Starts from a thin line in colour 0. Returns false when there is no style attribute or the style
// is "none", so the caller leaves that edge unset.
bool TsSpreadOOXMLReader::ReadBorderStyle(const Node* node, TsCellBorderStyle& style) {
  style = TsCellBorderStyle{lsThin, 0};
  if (!node->FindAttribute("style")) return false;
  std::string s = GetAttrValue(node, "style");
  if (s == "none") return false;
  static const char* const names[] = {"thin",        "medium",        "dashed",     "dotted",
                                      "thick",       "double",        "hair",       "mediumDashed",
                                      "dashDot",     "mediumDashDot", "dashDotDot", "mediumDashDotDot",
                                      "slantDashDot"};
  // A name's position in the table is its TsLineStyle value, so "dashed" gives 2; an unknown name
  // keeps lsThin.
  for (int i = 0; i < 13; ++i)
    if (s == names[i]) style.LineStyle = static_cast<TsLineStyle>(i);
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling())
    if (ooxml::Is(c, "color")) style.Color = ReadColor(c);
  return true;
}

// Adds one TBorderListData per border element, in order, for borderId lookups. The diagonal flags
// come only from the diagonalUp and diagonalDown attributes; a diagonal child gives both diagonals
// their style but sets no flag.
void TsSpreadOOXMLReader::ReadBorders(const Node* node) {
  if (!node) return;
  for (const Node* b = node->FirstChild(); b; b = b->NextSibling()) {
    if (!ooxml::Is(b, "border")) continue;
    TBorderListData data;
    if (ooxml::StrIsTrue(GetAttrValue(b, "diagonalUp"))) data.Borders |= 1u << cbDiagUp;
    if (ooxml::StrIsTrue(GetAttrValue(b, "diagonalDown"))) data.Borders |= 1u << cbDiagDown;
    for (const Node* c = b->FirstChild(); c; c = c->NextSibling()) {
      int side = -1;
      if (ooxml::Is(c, "left"))
        side = cbWest;
      else if (ooxml::Is(c, "right"))
        side = cbEast;
      else if (ooxml::Is(c, "top"))
        side = cbNorth;
      else if (ooxml::Is(c, "bottom"))
        side = cbSouth;
      TsCellBorderStyle style;
      if (side >= 0) {
        if (ReadBorderStyle(c, style)) {
          data.BorderStyles[side] = style;
          data.Borders |= 1u << side;
        }
      } else if (ooxml::Is(c, "diagonal")) {
        if (ReadBorderStyle(c, style)) data.BorderStyles[cbDiagUp] = data.BorderStyles[cbDiagDown] = style;
      }
    }
    FBorderList.push_back(data);
  }
}

// Ids up to kMaxNumFmtId go to NumFormatList at their own position, larger ids go to
// FLargeNumFormats, and negative ids are reported and dropped.
void TsSpreadOOXMLReader::ReadNumFormats(const Node* node) {
  FLargeNumFormats.clear();
  if (!node) return;
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling()) {
    if (!ooxml::Is(c, "numFmt")) continue;
    int id = platform::rtl::StrToInt(GetAttrValue(c, "numFmtId"));
    if (id < 0) {
      Book()->AddErrorMsg("Number format id " + std::to_string(id) + " out of range; format ignored.");
      continue;
    }
    // Ids past what the list holds (Excel keeps no bound on them) are looked up by id.
    if (id > kMaxNumFmtId) {
      FLargeNumFormats[id] = GetAttrValue(c, "formatCode");
      continue;
    }
    // Pads the list so Put has a slot: with Count 3 and id 5, three empty entries are added
    // (positions 3, 4 and 5) and position 5 is then set.
    while (NumFormatList.Count() <= id)
      NumFormatList.Add("");
    NumFormatList.Put(id, GetAttrValue(c, "formatCode"));
  }
}

// Builds one TsCellFormat per xf element, with ID equal to its position in CellFormatList, from
// the number formats, fonts, fills and borders read before, so those parts must be read first.
// Number format, font, fill and border apply unless their apply attribute reads as false;
// alignment and protection apply only when theirs reads as true.
void TsSpreadOOXMLReader::ReadCellXfs(const Node* node) {
  if (!node) return;
  TsWorkbook* book = Book();
  // The two tables are parallel: a fill's patterns[i] maps to styles[i], so "gray125" gives
  // fsGray12.
  static const char* const patterns[19] = {"none",          "solid",    "darkGray",  "mediumGray",
                                           "lightGray",     "gray125",  "gray0625",  "darkHorizontal",
                                           "darkVertical",  "darkUp",   "darkDown",  "lightHorizontal",
                                           "lightVertical", "lightUp",  "lightDown", "darkTrellis",
                                           "lightTrellis",  "darkGrid", "lightGrid"};
  static const TsFillStyle styles[19] = {
      fsNoFill,         fsSolidFill,     fsGray75,         fsGray50,           fsGray25,
      fsGray12,         fsGray6,         fsStripeHor,      fsStripeVert,       fsStripeDiagUp,
      fsStripeDiagDown, fsThinStripeHor, fsThinStripeVert, fsThinStripeDiagUp, fsThinStripeDiagDown,
      fsHatchDiag,      fsThinHatchDiag, fsThickHatchDiag, fsThinHatchHor};
  for (const Node* xf = node->FirstChild(); xf; xf = xf->NextSibling()) {
    if (!ooxml::Is(xf, "xf")) continue;
    TsCellFormat fmt;
    fmt.ID = CellFormatList->Count();
    if (xf->FindAttribute("numFmtId") && !ooxml::StrIsFalse(GetAttrValue(xf, "applyNumberFormat"))) {
      int id = platform::rtl::StrToInt(GetAttrValue(xf, "numFmtId"));
      // An id above kMaxNumFmtId is looked up in FLargeNumFormats. Any other id, or a large id
      // missing from that map, goes to NumFormatList, where an out-of-range id raises
      // ESpreadsheetReader.
      const auto large = id > kMaxNumFmtId ? FLargeNumFormats.find(id) : FLargeNumFormats.end();
      std::string text =
          large != FLargeNumFormats.end()
              ? large->second
              : NumFormatList.Get(CheckedIndex(id, static_cast<size_t>(NumFormatList.Count())));
      // "General", in any case, adds no number format.
      if (strcasecmp(text.c_str(), "General") != 0) {
        int nfi = book->AddNumberFormat(text);
        // A negative index or missing parameters leave the format without uffNumberFormat.
        const TsNumFormatParams* params = nfi >= 0 ? book->GetNumberFormat(nfi) : nullptr;
        if (params) {
          fmt.NumberFormatIndex = nfi;
          fmt.NumberFormat = params->GetNumFormat();
          fmt.NumberFormatStr = text;
          fmt.Include(uffNumberFormat);
        }
      }
    }
    if (xf->FindAttribute("fontId") && !ooxml::StrIsFalse(GetAttrValue(xf, "applyFont"))) {
      int id = CheckedIndex(platform::rtl::StrToInt(GetAttrValue(xf, "fontId")), FontList.size());
      // Each fontId becomes a workbook font once and later xfs reuse the stored index, so fonts
      // that no xf uses are never added.
      int& wb = FFontToWorkbook[static_cast<size_t>(id)];
      if (wb < 0) {
        const TsFont& f = *FontList[static_cast<size_t>(id)];
        wb = book->FindOrAddFont(f.FontName, f.Size, f.Style, f.Color, f.Position);
      }
      fmt.FontIndex = wb;
    }
    if (xf->FindAttribute("fillId") && !ooxml::StrIsFalse(GetAttrValue(xf, "applyFill"))) {
      const TFillListData& fill = FFillList[static_cast<size_t>(
          CheckedIndex(platform::rtl::StrToInt(GetAttrValue(xf, "fillId")), FFillList.size()))];
      // For any pattern other than "none" the colours are copied, but the background flag is set
      // only when the name matches a table entry, compared case-insensitively.
      if (fill.PatternType != "none") {
        fmt.Background.FgColor = fill.FgColor;
        fmt.Background.BgColor = fill.BgColor;
        for (int i = 0; i < 19; ++i)
          if (strcasecmp(fill.PatternType.c_str(), patterns[i]) == 0) {
            fmt.Background.Style = styles[i];
            fmt.Include(uffBackground);
            break;
          }
      }
    }
    if (xf->FindAttribute("borderId") && !ooxml::StrIsFalse(GetAttrValue(xf, "applyBorder"))) {
      const TBorderListData& b = FBorderList[static_cast<size_t>(
          CheckedIndex(platform::rtl::StrToInt(GetAttrValue(xf, "borderId")), FBorderList.size()))];
      fmt.Border = b.Borders;
      // Six styles: the four sides and the two diagonals filled by ReadBorders.
      for (int i = 0; i < 6; ++i)
        fmt.BorderStyles[i] = b.BorderStyles[i];
    }
    if (ooxml::StrIsTrue(GetAttrValue(xf, "applyAlignment"))) {
      for (const Node* a = xf->FirstChild(); a; a = a->NextSibling()) {
        if (!ooxml::Is(a, "alignment")) continue;
        std::string h = GetAttrValue(a, "horizontal");
        if (h == "left") fmt.HorAlignment = haLeft;
        if (h == "center") fmt.HorAlignment = haCenter;
        if (h == "right") fmt.HorAlignment = haRight;
        std::string v = GetAttrValue(a, "vertical");
        if (v == "top") fmt.VertAlignment = vaTop;
        if (v == "center") fmt.VertAlignment = vaCenter;
        if (v == "bottom") fmt.VertAlignment = vaBottom;
        std::string ro = GetAttrValue(a, "readingOrder");
        if (ro == "1") fmt.BiDiMode = bdLTR;
        if (ro == "2") fmt.BiDiMode = bdRTL;
        if (ooxml::StrIsTrue(GetAttrValue(a, "wrapText"))) fmt.Include(uffWordWrap);
        std::string rot = GetAttrValue(a, "textRotation");
        // Every alignment child resets the rotation: "90" gives counter-clockwise, "180" gives
        // rt90DegreeClockwiseRotation, "255" gives stacked, and anything else or nothing gives
        // horizontal.
        fmt.TextRotation = rot == "90"    ? rt90DegreeCounterClockwiseRotation
                           : rot == "180" ? rt90DegreeClockwiseRotation
                           : rot == "255" ? rtStacked
                                          : trHorizontal;
      }
    }
    if (ooxml::StrIsTrue(GetAttrValue(xf, "applyProtection"))) {
      // Starts locked only; locked="false" clears that bit and hidden="true" adds cpHideFormulas.
      fmt.Protection = Bit(cpLockCell);
      for (const Node* p = xf->FirstChild(); p; p = p->NextSibling()) {
        if (!ooxml::Is(p, "protection")) continue;
        if (ooxml::StrIsFalse(GetAttrValue(p, "locked"))) fmt.Protection &= ~Bit(cpLockCell);
        if (ooxml::StrIsTrue(GetAttrValue(p, "hidden"))) fmt.Protection |= Bit(cpHideFormulas);
      }
    }
    // Workbook font 0 does not count as a font change, so an xf that uses it sets no uffFont.
    if (fmt.FontIndex > 0) fmt.Include(uffFont);
    if (fmt.Border != 0) fmt.Include(uffBorder);
    if (fmt.HorAlignment != haDefault) fmt.Include(uffHorAlign);
    if (fmt.VertAlignment != vaDefault) fmt.Include(uffVertAlign);
    if (fmt.TextRotation != trHorizontal) fmt.Include(uffTextRotation);
    if (fmt.BiDiMode != bdDefault) fmt.Include(uffBiDi);
    // Flagged only when the protection differs from locked alone.
    if (fmt.Protection != Bit(cpLockCell)) fmt.Include(uffProtection);
    CellFormatList->Add(fmt);
  }
  // One fresh entry per cell format, so XfInfo can resolve each xf index the first time a cell,
  // row or column uses it.
  FXfCache.assign(static_cast<size_t>(CellFormatList->Count()), XfCache{});
}

// What a cell, row or column needs of a cell format of the styles part is derived once per
// format, so per-cell work does not grow with the number of styles.
const TsSpreadOOXMLReader::XfCache& TsSpreadOOXMLReader::XfInfo(int xfIndex) {
  // An index outside the cache raises the same out-of-bounds error that CheckedIndex raises.
  if (xfIndex < 0 || xfIndex >= static_cast<int>(FXfCache.size()))
    throw ESpreadsheetReader("List index (" + std::to_string(xfIndex) + ") out of bounds");
  XfCache& cache = FXfCache[static_cast<size_t>(xfIndex)];
  // A negative FormatIndex marks an entry not resolved yet.
  if (cache.FormatIndex < 0) {
    TsWorkbook* book = Book();
    int pos = CellFormatList->FindIndexOfID(xfIndex);
    if (pos < 0) throw ESpreadsheetReader("List index (" + std::to_string(xfIndex) + ") out of bounds");
    // The reader's format is added to the workbook once, and its index serves every later lookup
    // of this xf.
    cache.FormatIndex = book->AddCellFormat(*CellFormatList->Items(pos));
    const TsCellFormat* fmt = book->GetPointerToCellFormat(cache.FormatIndex);
    cache.Params = book->GetNumberFormat(fmt->NumberFormatIndex);
    // Kind is 1 for date/time, 2 for a time interval, 3 for text and 0 otherwise; ShowsDate holds
    // only for date/time formats that are not time-only.
    if (IsDateTimeParams(cache.Params))
      cache.Kind = IsTimeIntervalParams(cache.Params) ? 2 : 1;
    else if (IsTextParams(cache.Params))
      cache.Kind = 3;
    else
      cache.Kind = 0;
    cache.ShowsDate = cache.Kind == 1 && !IsTimeParams(cache.Params);
  }
  return cache;
}

// Gives the workbook cell format index for an xf index, adding the format to the workbook on the
// first request.
int TsSpreadOOXMLReader::WorkbookFormatOfXf(int xfIndex) {
  return XfInfo(xfIndex).FormatIndex;
}
