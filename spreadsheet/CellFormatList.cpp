#include "spreadsheet/CellFormatList.h"

#include <algorithm>
#include <string_view>

#include "platform/rtl/Exception.h"

namespace {
struct Hasher {
  uint64_t H = 1469598103934665603ull;
  void Add(uint64_t v) {
    H ^= v + 0x9E3779B97F4A7C15ull + (H << 6) + (H >> 2);
    H *= 1099511628211ull;
  }
  void Add(std::string_view s) { Add(std::hash<std::string_view>()(s)); }
};
} // namespace

bool TsCellFormatList::SameFormat(const TsCellFormat& f, const TsCellFormat& p) {
  if (p.UsedFormattingFields != f.UsedFormattingFields) return false;
  if (f.Uses(uffFont) && p.FontIndex != f.FontIndex) return false;
  if (f.Uses(uffTextRotation) && p.TextRotation != f.TextRotation) return false;
  if (f.Uses(uffHorAlign) && p.HorAlignment != f.HorAlignment) return false;
  if (f.Uses(uffVertAlign) && p.VertAlignment != f.VertAlignment) return false;
  if (f.Uses(uffBorder) && p.Border != f.Border) return false;
  for (int i = 0; i < 6; ++i)
    if (p.BorderStyles[i].LineStyle != f.BorderStyles[i].LineStyle ||
        p.BorderStyles[i].Color != f.BorderStyles[i].Color)
      return false;
  if (f.Uses(uffBackground) &&
      (p.Background.Style != f.Background.Style || p.Background.BgColor != f.Background.BgColor ||
       p.Background.FgColor != f.Background.FgColor))
    return false;
  if (f.Uses(uffNumberFormat) && (p.NumberFormatIndex != f.NumberFormatIndex ||
                                  p.NumberFormat != f.NumberFormat || p.NumberFormatStr != f.NumberFormatStr))
    return false;
  if (f.Uses(uffBiDi) && p.BiDiMode != f.BiDiMode) return false;
  return p.Protection == f.Protection;
}

// Hashes what SameFormat compares; two formats it finds equal have the same used fields, so
// they hash the same fields.
uint64_t TsCellFormatList::HashFormat(const TsCellFormat& f) {
  Hasher h;
  h.Add(f.UsedFormattingFields);
  if (f.Uses(uffFont)) h.Add(static_cast<uint64_t>(static_cast<uint32_t>(f.FontIndex)));
  if (f.Uses(uffTextRotation)) h.Add(f.TextRotation);
  if (f.Uses(uffHorAlign)) h.Add(f.HorAlignment);
  if (f.Uses(uffVertAlign)) h.Add(f.VertAlignment);
  if (f.Uses(uffBorder)) h.Add(f.Border);
  for (const auto& b : f.BorderStyles)
    h.Add((static_cast<uint64_t>(b.LineStyle) << 32) | b.Color);
  if (f.Uses(uffBackground)) {
    h.Add(f.Background.Style);
    h.Add((static_cast<uint64_t>(f.Background.BgColor) << 32) | f.Background.FgColor);
  }
  if (f.Uses(uffNumberFormat)) {
    h.Add(static_cast<uint64_t>(static_cast<uint32_t>(f.NumberFormatIndex)));
    h.Add(static_cast<uint64_t>(f.NumberFormat));
    h.Add(std::string_view(f.NumberFormatStr));
  }
  if (f.Uses(uffBiDi)) h.Add(f.BiDiMode);
  h.Add(f.Protection);
  return h.H;
}

void TsCellFormatList::Rebuild() const {
  ByHash.clear();
  for (size_t i = 0; i < List.size(); ++i)
    ByHash[HashFormat(*List[i])].push_back(static_cast<int>(i));
  Stale = false;
}

int TsCellFormatList::IndexOf(const TsCellFormat& format) const {
  if (Stale) Rebuild();
  auto it = ByHash.find(HashFormat(format));
  if (it == ByHash.end()) return -1;
  for (int i : it->second)
    if (SameFormat(format, *List[i])) return i;
  return -1;
}

int TsCellFormatList::Add(const TsCellFormat& format) {
  if (!AllowDuplicates) {
    int i = IndexOf(format);
    if (i >= 0) return i;
  } else if (Stale) {
    Rebuild();
  }
  int index = static_cast<int>(List.size());
  List.push_back(std::make_unique<TsCellFormat>(format));
  ByHash[HashFormat(format)].push_back(index);
  return index;
}

TsCellFormat* TsCellFormatList::Items(int index) {
  if (index < 0 || index >= Count())
    throw EListError("List index (" + std::to_string(index) + ") out of bounds");
  Stale = true;
  return List[index].get();
}

const TsCellFormat* TsCellFormatList::Items(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index (" + std::to_string(index) + ") out of bounds");
  return List[index].get();
}

int TsCellFormatList::FindIndexOfID(int32_t id) const {
  for (size_t i = 0; i < List.size(); ++i)
    if (List[i]->ID == id) return static_cast<int>(i);
  return -1;
}

int TsCellFormatList::FindIndexOfName(const std::string& name) const {
  for (size_t i = 0; i < List.size(); ++i)
    if (List[i]->Name == name) return static_cast<int>(i);
  return -1;
}

void TsCellFormatList::Delete(int index) {
  if (index < 0 || index >= Count())
    throw EListError("List index (" + std::to_string(index) + ") out of bounds");
  List.erase(List.begin() + index);
  Stale = true;
}

void TsCellFormatList::Clear() {
  List.clear();
  ByHash.clear();
  Stale = false;
}
