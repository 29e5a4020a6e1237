#pragma once
// How the items of a destination set are chosen: points the destination options at a named
// target. No conversion kind of this edition uses a destination set.
#include "session/DataConvertModel.h"

#include <string>

class TDestOptions;

class TDestSetChoiceOptions : public TDataConvertModel {
public:
  virtual void SelectItem(TDestOptions& DestOptions, const std::string& Item) = 0;
  virtual std::string GetItemsText() = 0;
};
