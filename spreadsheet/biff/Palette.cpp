/*
 * Holds colours as 0x00BBGGRR; the 0xRRGGBB tables are turned into that order by FromRGB, which
 * swaps red and blue. A palette is filled whole from a table by UseColors, or by appending
 * built-in and Excel colours. It is then read by index, and FindOrAddColor reuses an equal colour
 * before appending.
 */
#include "spreadsheet/biff/Palette.h"

namespace {

// 0xFF0000 (red) becomes 0x0000FF; the top byte is dropped, so 0x12345678 becomes 0x785634.
TsColor FromRGB(uint32_t rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

constexpr uint32_t kBuiltin[8] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                                  0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};

// Excel's default colours of palette indexes 16 to 63, as 0xRRGGBB.
constexpr uint32_t kExcelDefaults[48] = {
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366,
    0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF,
    0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC,
    0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

} // namespace

// Entries 0 to 23 are the same as in PALETTE_BIFF8; they differ from 24 on.
const TsColor PALETTE_BIFF5[64] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000, 0xFFFFFF,
    0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000,
    0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x8080FF, 0x802060, 0xFFFFC0, 0xA0E0F0, 0x600080, 0xFF8080,
    0x0080C0, 0xC0C0FF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CFFF, 0x69FFFF, 0xE0FFE0, 0xFFFF80, 0xA6CAF0, 0xDD9CB3, 0xB38FEE, 0xE3E3E3, 0x2A6FF9, 0x3FB8CD,
    0x488436, 0x958C41, 0x8E5E42, 0xA0627A, 0x624FAC, 0x969696, 0x1D2FBE, 0x286676, 0x004500, 0x453E01,
    0x6A2813, 0x85396A, 0x4A3285, 0x424242};

const TsColor PALETTE_BIFF8[64] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000, 0xFFFFFF,
    0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000,
    0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080,
    0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC,
    0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966, 0x003300, 0x333300,
    0x993300, 0x993366, 0x333399, 0x333333};

void TsPalette::AddBuiltinColors(bool twice) {
  // With twice set, 16 entries, as indexes 0 to 15 of both tables.
  for (int n = twice ? 2 : 1; n > 0; --n)
    for (uint32_t c : kBuiltin)
      Colors.push_back(FromRGB(c));
}

int TsPalette::AddColor(TsColor color, bool bigEndian) {
  Colors.push_back(bigEndian ? FromRGB(color) : color);
  return GetCount() - 1;
}

void TsPalette::AddExcelColors() {
  for (uint32_t c : kBuiltin)
    Colors.push_back(FromRGB(c));
  for (uint32_t c : kExcelDefaults)
    Colors.push_back(FromRGB(c));
}

int TsPalette::FindOrAddColor(TsColor color, bool bigEndian) {
  // Converted once and passed on without bigEndian, so AddColor does not swap it back.
  TsColor c = bigEndian ? FromRGB(color) : color;
  int i = FindColor(c);
  return i >= 0 ? i : AddColor(c);
}

int TsPalette::FindColor(TsColor color, int last, int first) const {
  int end = last > GetCount() - 1 ? last : GetCount() - 1;
  if (end > GetCount() - 1) end = GetCount() - 1;
  // A negative first starts at 0. With duplicate colours, the lower index is returned.
  for (int i = first < 0 ? 0 : first; i <= end; ++i)
    if (Colors[static_cast<size_t>(i)] == color) return i;
  return -1;
}

TsColor TsPalette::GetColor(int index) const {
  if (index < 0 || index >= GetCount()) return scNotDefined;
  return Colors[static_cast<size_t>(index)];
}

void TsPalette::SetColor(int index, TsColor color) {
  if (index >= 0 && index < GetCount()) Colors[static_cast<size_t>(index)] = color;
}

void TsPalette::UseColors(const TsColor* table, int lastIndex, bool bigEndian) {
  // table needs lastIndex + 1 entries; a lastIndex of -1 leaves the palette empty.
  Colors.clear();
  for (int i = 0; i <= lastIndex; ++i)
    Colors.push_back(bigEndian ? FromRGB(table[i]) : table[i]);
}
