/*
 * Keeps the distinct number formats. A format text is parsed into sections with the list's own
 * settings, and an entry equal by SectionsEqual is reused. Only otherwise is a new entry made by
 * the item factory and appended, so its index is Count() - 1.
 */
#include "spreadsheet/NumFormatList.h"

#include "platform/rtl/Exception.h"
#include "spreadsheet/NumFormatParser.h"

TsNumFormatList::TsNumFormatList(const TFormatSettings& fs, bool ownsItems)
    : settings_(fs), ownsItems_(ownsItems), factory_([] { return std::make_unique<TsNumFormatParams>(); }) {}

TsNumFormatList::~TsNumFormatList() {
  Clear();
}

int TsNumFormatList::AddFormat(const std::string& formatString) {
  TsNumFormatSections sections;
  {
    // The parser lives only in this block; its sections are assigned to the local before it is
    // destroyed.
    TsNumFormatParser parser(formatString, settings_);
    sections = parser.Sections();
  }
  return AddFormat(sections);
}

int TsNumFormatList::AddFormat(const TsNumFormatSections& sections) {
  int i = Find(sections);
  if (i >= 0) return i;
  // A missing factory, or one that returns null, falls back to a plain TsNumFormatParams.
  std::unique_ptr<TsNumFormatParams> item = factory_ ? factory_() : std::make_unique<TsNumFormatParams>();
  if (!item) item = std::make_unique<TsNumFormatParams>();
  item->Sections = sections;
  item->Invalidate();
  items_.push_back(std::move(item));
  return Count() - 1;
}

int TsNumFormatList::Find(const TsNumFormatSections& sections) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[i]->SectionsEqual(sections)) return i;
  return -1;
}

TsNumFormatParams* TsNumFormatList::Items(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index (" + std::to_string(index) + ") out of bounds");
  return items_[index].get();
}

void TsNumFormatList::Delete(int index) {
  if (index < 0 || index >= Count())
    throw EListError("List index (" + std::to_string(index) + ") out of bounds");
  items_.erase(items_.begin() + index);
}

void TsNumFormatList::Clear() {
  while (!items_.empty())
    items_.pop_back();
}
