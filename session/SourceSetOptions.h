#pragma once
// Which source items a session converts: one item, or the items of a set chosen by the
// edition's choice options.
#include "session/DataConvertModel.h"
#include "session/SourceOptions.h"
#include "session/SourceSetChoiceOptions.h"

#include <memory>
#include <string>
#include <vector>

class TConvertSessionObjectFactory;

class TSourceSetOptions : public TDataConvertModel {
public:
  // SourceOptions come from the factory for the item kind (without the set suffix).
  TSourceSetOptions(TConvertSessionObjectFactory& Factory, const std::string& SourceType);

  std::string SourceType;
  std::unique_ptr<TSourceOptions> SourceOptions;

  virtual void AfterConvertItems(const std::vector<std::string>& /*Succeeded*/) {}
  // Points SourceOptions at item Index.
  virtual void SelectItem(int Index) = 0;
  virtual int GetItemCount() = 0;
  virtual std::string GetItemsText() = 0;
};

class T1ItemSourceSetOptions : public TSourceSetOptions {
public:
  using TSourceSetOptions::TSourceSetOptions;

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  // Loads the source options and opens and samples the source.
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;
  void SelectItem(int /*Index*/) override {}
  int GetItemCount() override { return 1; }
  std::string GetItemsText() override { return SourceOptions->GetSourceDesc(); }
};

class TNItemSourceSetOptions : public TSourceSetOptions {
public:
  // SetType is "SetTypeNTo1" or "SetTypeNToN".
  TNItemSourceSetOptions(TConvertSessionObjectFactory& Factory, const std::string& SourceType,
                         const std::string& SetType);

  std::string SetType;
  std::unique_ptr<TSourceSetChoiceOptions> ChoiceOptions;
  std::vector<std::string> PreviousColumnNames;

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  // Only the choice options are compared.
  bool IsEqual(const TDataConvertModel& Other) const override;
  void AfterLoad() override { ChoiceOptions->AfterLoad(); }
  void SelectItem(int Index) override;
  int GetItemCount() override { return ChoiceOptions->GetItemCount(); }
  // The set and, when only a part of each item is read, which part.
  std::string GetItemsText() override;
  void AfterConvertItems(const std::vector<std::string>& Succeeded) override {
    ChoiceOptions->AfterConvertItems(Succeeded);
  }
  int IndexOfItem(const std::string& Name) { return ChoiceOptions->IndexOfItem(Name); }
  std::vector<std::string> GetItemList() { return ChoiceOptions->GetItemList(); }
  std::string GetDestItemName(const std::string& SourceName) {
    return ChoiceOptions->GetDestItemName(SourceName);
  }
  // Points the source options at the set's first item and opens it (its columns and sample
  // rows). Into one table, a first item that cannot be read gives way to the first later one
  // that can (the run counts the unread one as failed when its turn comes): the answer then says
  // which item could not be read and why; empty when the first one could. Raises, naming the
  // first item, when none can be read.
  std::string OpenFirstItem();

private:
  bool IsNTo1() const { return SetType == "SetTypeNTo1"; }
  // After the first item failed to open: opens the first later one that can be read; false
  // when none can.
  bool OpenFirstReadableItem();
  void AfterFirstItemOpened();
};
