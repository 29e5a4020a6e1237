/*
 * Keeps a list of cell formats in which adding returns the index of the first equal stored format.
 * Items that cannot have changed are found through ByHash, buckets of indices keyed by HashFormat.
 * Once the non-const Items hands out a pointer, that index moves to ChangeableIndexes and is
 * compared directly on each look-up, because its contents, and so its hash, may change. IndexOf
 * merges both sources so that the lowest equal index wins, and deleting any item but the last
 * shifts indices, so both structures are rebuilt.
 */
#include "spreadsheet/CellFormatList.h"

#include <algorithm>
#include <string_view>

#include "platform/rtl/Exception.h"

namespace {
// Each value is folded into the running state with xor, shifts and a multiply, so the result
// depends on the order of Add calls and HashFormat must add fields in a fixed order.
struct Hasher {
  uint64_t H = 1469598103934665603ull;
  void Add(uint64_t v) {
    H ^= v + 0x9E3779B97F4A7C15ull + (H << 6) + (H >> 2);
    H *= 1099511628211ull;
  }
  // A string enters as its std::hash value, which depends on the standard library implementation.
  void Add(std::string_view s) { Add(std::hash<std::string_view>()(s)); }
};
} // namespace

bool TsCellFormatList::SameFormat(const TsCellFormat& f, const TsCellFormat& p) {
  // Used fields must match first, so each guarded test below needs to check only f's flags.
  if (p.UsedFormattingFields != f.UsedFormattingFields) return false;
  if (f.Uses(uffFont) && p.FontIndex != f.FontIndex) return false;
  if (f.Uses(uffTextRotation) && p.TextRotation != f.TextRotation) return false;
  if (f.Uses(uffHorAlign) && p.HorAlignment != f.HorAlignment) return false;
  if (f.Uses(uffVertAlign) && p.VertAlignment != f.VertAlignment) return false;
  if (f.Uses(uffBorder) && p.Border != f.Border) return false;
  // All six border styles count whether or not uffBorder is set; HashFormat hashes them
  // unconditionally to match.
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
  // Protection is compared regardless of the used fields.
  return p.Protection == f.Protection;
}

// Hashes what SameFormat compares; two formats it finds equal have the same used fields, so
// they hash the same fields.
uint64_t TsCellFormatList::HashFormat(const TsCellFormat& f) {
  // Hashing a field that SameFormat skips would give equal formats different hashes and hide them
  // from IndexOf, so each guard here mirrors one there.
  Hasher h;
  h.Add(f.UsedFormattingFields);
  if (f.Uses(uffFont)) h.Add(static_cast<uint64_t>(static_cast<uint32_t>(f.FontIndex)));
  if (f.Uses(uffTextRotation)) h.Add(f.TextRotation);
  if (f.Uses(uffHorAlign)) h.Add(f.HorAlignment);
  if (f.Uses(uffVertAlign)) h.Add(f.VertAlignment);
  if (f.Uses(uffBorder)) h.Add(f.Border);
  // Each line style and colour pair is packed into one 64-bit value, style high and colour low.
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

void TsCellFormatList::Rebuild() {
  ByHash.clear();
  ChangeableIndexes.clear();
  Changeable.resize(List.size());
  // Indices are pushed in ascending order, so buckets and ChangeableIndexes stay sorted as IndexOf
  // needs.
  for (size_t i = 0; i < List.size(); ++i) {
    if (Changeable[i])
      ChangeableIndexes.push_back(static_cast<int>(i));
    else
      ByHash[HashFormat(*List[i])].push_back(static_cast<int>(i));
  }
}

void TsCellFormatList::Unhash(int index) {
  // The bucket is found by recomputing the hash from the item as it is now.
  auto it = ByHash.find(HashFormat(*List[static_cast<size_t>(index)]));
  if (it == ByHash.end()) return;
  auto& v = it->second;
  v.erase(std::remove(v.begin(), v.end(), index), v.end());
  if (v.empty()) ByHash.erase(it);
}

int TsCellFormatList::IndexOf(const TsCellFormat& format) const {
  int found = -1;
  auto it = ByHash.find(HashFormat(format));
  // Buckets are ascending, so the first equal entry is the lowest equal index among the unchanged
  // items.
  if (it != ByHash.end())
    for (int i : it->second)
      if (SameFormat(format, *List[static_cast<size_t>(i)])) {
        found = i;
        break;
      }
  // A changeable item wins only when it is lower. With a hashed match at 7, an equal changeable 3
  // is returned; at changeable 9 the scan stops and 7 is returned.
  for (int i : ChangeableIndexes) {
    if (found >= 0 && i > found) break;
    if (SameFormat(format, *List[static_cast<size_t>(i)])) return i;
  }
  return found;
}

int TsCellFormatList::Add(const TsCellFormat& format) {
  // With duplicates allowed, every call appends, even for an equal format.
  if (!AllowDuplicates) {
    int i = IndexOf(format);
    if (i >= 0) return i;
  }
  int index = static_cast<int>(List.size());
  List.push_back(std::make_unique<TsCellFormat>(format));
  Changeable.push_back(false);
  // The new index is the largest, so appending keeps the bucket ascending.
  ByHash[HashFormat(format)].push_back(index);
  return index;
}

TsCellFormat* TsCellFormatList::Items(int index) {
  if (index < 0 || index >= Count())
    throw EListError("List index (" + std::to_string(index) + ") out of bounds");
  // The caller may change the item in place: from now on it is compared directly, not by hash.
  if (!Changeable[static_cast<size_t>(index)]) {
    // Unhash runs before the flag is set and before the pointer is returned, while the contents
    // still match the stored hash.
    Unhash(index);
    Changeable[static_cast<size_t>(index)] = true;
    // upper_bound keeps ChangeableIndexes sorted.
    ChangeableIndexes.insert(std::upper_bound(ChangeableIndexes.begin(), ChangeableIndexes.end(), index),
                             index);
  }
  return List[static_cast<size_t>(index)].get();
}

const TsCellFormat* TsCellFormatList::Items(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index (" + std::to_string(index) + ") out of bounds");
  // Read-only access leaves the item hashed, since the caller cannot change it.
  return List[static_cast<size_t>(index)].get();
}

int TsCellFormatList::FindIndexOfID(int32_t id) const {
  // This is a linear scan: the first match wins, and -1 is returned when there is none.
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
  bool last = index == Count() - 1;
  // A hashed item must leave its bucket before the erase, since Unhash reads List[index]; a
  // changeable one is in no bucket.
  if (last && !Changeable[static_cast<size_t>(index)]) Unhash(index);
  List.erase(List.begin() + index);
  Changeable.erase(Changeable.begin() + index);
  if (last) {
    // A changeable last item holds the greatest changeable index, so it sits at the back.
    if (!ChangeableIndexes.empty() && ChangeableIndexes.back() == index) ChangeableIndexes.pop_back();
  } else {
    Rebuild(); // later indexes moved down
  }
}

void TsCellFormatList::Clear() {
  List.clear();
  ByHash.clear();
  Changeable.clear();
  ChangeableIndexes.clear();
}
