#pragma once
// How the items of a source set are chosen (the folder choice of a spreadsheet edition): the
// item list, the current item, and pointing the source options at one item.
#include "session/DataConvertModel.h"

#include <string>
#include <vector>

class TSourceOptions;

class TSourceSetChoiceOptions : public TDataConvertModel {
public:
  virtual std::string GetItemName(const std::string& Path) { return Path; }
  virtual std::string GetItemPath(const std::string& Name) { return Name; }
  virtual std::string GetCurrentItem() = 0;
  virtual int GetItemCount() = 0;
  // Sets SourceOptions to item Index.
  virtual void SelectItem(TSourceOptions& SourceOptions, int Index) = 0;
  virtual int IndexOfItem(const std::string& Name) = 0;
  virtual std::vector<std::string> GetItemList() = 0;
  virtual std::string GetItemsText() = 0;
  virtual std::string GetDestItemName(const std::string& SourceName) { return SourceName; }
  // After a run, with the source items that converted without error.
  virtual void AfterConvertItems(const std::vector<std::string>& /*Succeeded*/) {}
};
