#pragma once
// The list of distinct cell formats that cells refer to by index. Look-ups go through a hash of
// exactly the fields that the equality rule compares, so adding a format stays constant-time
// however many formats a file brings, and the first equal entry in list order still wins.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "spreadsheet/SpreadTypes.h"

class TsCellFormatList {
public:
  explicit TsCellFormatList(bool allowDuplicates) : AllowDuplicates(allowDuplicates) {}
  TsCellFormatList(const TsCellFormatList&) = delete;
  TsCellFormatList& operator=(const TsCellFormatList&) = delete;

  // Index of an equal stored format (unless duplicates are allowed), else of a stored copy.
  int Add(const TsCellFormat& format);
  // Index of the first equal format, -1 when none.
  int IndexOf(const TsCellFormat& format) const;
  // The stored record; the non-const form lets callers change it in place (raises EListError
  // for an index outside the list).
  TsCellFormat* Items(int index);
  const TsCellFormat* Items(int index) const;
  int FindIndexOfID(int32_t id) const;
  int FindIndexOfName(const std::string& name) const;
  void Delete(int index);
  void Clear();
  int Count() const { return static_cast<int>(List.size()); }
  bool GetAllowDuplicates() const { return AllowDuplicates; }

  // The equality rule of two formats (f is the one searched for).
  static bool SameFormat(const TsCellFormat& f, const TsCellFormat& p);
  static uint64_t HashFormat(const TsCellFormat& f);

private:
  void Rebuild();
  void Unhash(int index);

  bool AllowDuplicates;
  std::vector<std::unique_ptr<TsCellFormat>> List;
  // hash -> indices in ascending order, for the items nobody can have changed in place
  std::unordered_map<uint64_t, std::vector<int>> ByHash;
  // Items handed out for change: compared one by one on every look-up, in index order.
  std::vector<bool> Changeable;
  std::vector<int> ChangeableIndexes;
};
