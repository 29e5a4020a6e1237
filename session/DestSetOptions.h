/*
 * Pairs each destination set with one TDestOptions held through a unique_ptr. The one-item set has
 * no choice: SelectItem does nothing and its items text is the target's description. The N-item
 * set owns choice options that pick, save and describe the item.
 */
#pragma once
// The destination side of a session: one target, or a set of targets chosen by choice options.
#include "session/DataConvertModel.h"
#include "session/DestOptions.h"
#include "session/DestSetChoiceOptions.h"

#include <memory>
#include <string>

class TConvertSessionObjectFactory;

class TDestSetOptions : public TDataConvertModel {
public:
  // DestOptions come from the factory for the item kind (without the set suffix).
  TDestSetOptions(TConvertSessionObjectFactory& Factory, const std::string& DestType);

  std::string DestType;
  // Built once in the constructor; the N-item set rewrites this object in place on each selection
  // rather than replacing it.
  std::unique_ptr<TDestOptions> DestOptions;

  virtual void SelectItem(const std::string& Item) = 0;
  virtual std::string GetItemsText() = 0;
};

class T1ItemDestSetOptions : public TDestSetOptions {
public:
  using TDestSetOptions::TDestSetOptions;

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;
  void SelectItem(const std::string& /*Item*/) override {}
  std::string GetItemsText() override { return DestOptions->GetTargetDesc(); }
};

class TNItemDestSetOptions : public TDestSetOptions {
public:
  TNItemDestSetOptions(TConvertSessionObjectFactory& Factory, const std::string& DestType);

  std::unique_ptr<TDestSetChoiceOptions> ChoiceOptions;

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;
  // Only the choice options settle after a load; the destination options settle when an item is
  // selected.
  void AfterLoad() override { ChoiceOptions->AfterLoad(); }
  void SelectItem(const std::string& Item) override;
  std::string GetItemsText() override { return ChoiceOptions->GetItemsText(); }
};
