/*
 * Looks up a font in a font list by comparing every attribute, with a name test that folds only
 * ASCII letters.
 */
#include "spreadsheet/Font.h"

#include <cmath>

namespace {
// Only A to Z are folded, by adding 32; any other byte, including those of multi-byte UTF-8 names,
// must match exactly, so "Arial" equals "ARIAL".
bool SameNameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}
} // namespace

int FindFontInList(const TsFontList& fontList, const std::string& name, float size, TsFontStyles style,
                   TsColor color, TsFontPosition position) {
  for (size_t i = 0; i < fontList.size(); ++i) {
    const TsFont* f = fontList[i].get();
    if (!f) continue;
    if (SameNameIgnoringAsciiCase(f->FontName, name) && std::fabs(f->Size - size) <= 0.001f &&
        f->Style == style && f->Color == color && f->Position == position)
      return static_cast<int>(i);
  }
  return -1;
}
