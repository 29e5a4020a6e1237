#pragma once
// A font of the workbook's font list; cells refer to it by index through their format.
#include <memory>
#include <string>
#include <vector>

#include "spreadsheet/SpreadTypes.h"

class TsFont {
public:
  TsFont() = default;
  TsFont(std::string name, float size, TsFontStyles style, TsColor color, TsFontPosition position)
      : FontName(std::move(name)), Size(size), Style(style), Color(color), Position(position) {}
  void CopyOf(const TsFont& other) { *this = other; }

  std::string FontName;
  float Size = 0;
  TsFontStyles Style = 0;
  TsColor Color = 0;
  TsFontPosition Position = fpNormal;
};

using TsFontList = std::vector<std::unique_ptr<TsFont>>;

// Index of the first font of the list equal to the attributes (name without regard to ASCII
// case, sizes within 0.001), -1 when none.
int FindFontInList(const TsFontList& fontList, const std::string& name, float size, TsFontStyles style,
                   TsColor color, TsFontPosition position);
