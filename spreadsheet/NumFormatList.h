#pragma once
// The workbook's list of distinct number formats. Entries are appended and never reordered, so
// the indexes that cell formats store stay valid while the workbook lives.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/format/FormatSettings.h"
#include "spreadsheet/NumFormatParams.h"

class TsNumFormatList {
public:
  using ItemFactory = std::function<std::unique_ptr<TsNumFormatParams>()>;

  // The list keeps its own copy of the settings. Every entry it creates is freed with it.
  explicit TsNumFormatList(const TFormatSettings& fs, bool ownsItems = true);
  virtual ~TsNumFormatList();
  TsNumFormatList(const TsNumFormatList&) = delete;
  TsNumFormatList& operator=(const TsNumFormatList&) = delete;

  // Hook for lists that start with built-in entries; empty here.
  virtual void AddBuiltinFormats() {}

  // Parses the text with the list's settings and adds (or finds) its sections. The parse status
  // is not consulted: a bad text yields the sections parsed so far. "" is one General section.
  int AddFormat(const std::string& formatString);
  // Index of an equal entry, else a new entry appended.
  int AddFormat(const TsNumFormatSections& sections);
  // First equal entry, -1 when none.
  int Find(const TsNumFormatSections& sections) const;

  int Count() const { return static_cast<int>(items_.size()); }
  // Raises EListError for an index outside the list.
  TsNumFormatParams* Items(int index) const;
  void Delete(int index);
  void Clear();

  const TFormatSettings& FormatSettings() const { return settings_; }
  bool OwnsItems() const { return ownsItems_; }
  // The class of new entries (TsNumFormatParams unless changed).
  void SetItemFactory(ItemFactory factory) { factory_ = std::move(factory); }

private:
  TFormatSettings settings_;
  bool ownsItems_;
  ItemFactory factory_;
  std::vector<std::unique_ptr<TsNumFormatParams>> items_;
};
