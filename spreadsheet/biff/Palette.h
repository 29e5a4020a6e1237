#pragma once
// An indexed colour list as the Excel formats use it. Colours are 0x00BBGGRR.
#include <cstdint>
#include <vector>

#include "spreadsheet/SpreadTypes.h"

// The default palettes of Excel 5 and Excel 97-2003 files, 64 entries written as 0xRRGGBB
// (UseColors with bigEndian set turns them into model colours).
extern const TsColor PALETTE_BIFF5[64];
extern const TsColor PALETTE_BIFF8[64];

class TsPalette {
public:
  TsPalette() = default;
  virtual ~TsPalette() = default;
  // The eight built-in colours (black, white, red, green, blue, yellow, magenta, cyan); with
  // twice set they are appended a second time.
  virtual void AddBuiltinColors(bool twice = false);
  // Appends the colour (given as 0x00RRGGBB when bigEndian is set) and returns its index.
  int AddColor(TsColor color, bool bigEndian = false);
  // Excel's 56 standard colours, palette indexes 8 to 63 of an Excel file.
  void AddExcelColors();
  int FindOrAddColor(TsColor color, bool bigEndian = false);
  // Index of the first equal colour from first to max(last, count - 1); -1 when none.
  int FindColor(TsColor color, int last = -1, int first = 0) const;
  void Clear() { Colors.clear(); }
  int GetCount() const { return static_cast<int>(Colors.size()); }
  // scNotDefined for an index outside the palette.
  TsColor GetColor(int index) const;
  // Ignored for an index outside the palette.
  void SetColor(int index, TsColor color);
  // The palette becomes entries 0 to lastIndex of table.
  void UseColors(const TsColor* table, int lastIndex, bool bigEndian = false);

private:
  std::vector<TsColor> Colors;
};
