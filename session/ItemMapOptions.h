#pragma once
// Which source item goes to which target for each item index of a run.
#include "session/DataConvertModel.h"

#include <memory>
#include <string>
#include <vector>

class TConvertSessionObjectFactory;
class TConvertTypeOptions;
class TDestOptions;
class TSourceOptions;
class TSourceSetOptions;
class TDestSetOptions;

class TItemMapOptions : public TDataConvertModel {
public:
  TSourceSetOptions* SourceSetOptions = nullptr; // the session's models, not owned
  TDestSetOptions* DestSetOptions = nullptr;

  virtual void SetSourceSetOptions(TSourceSetOptions* Value) { SourceSetOptions = Value; }
  virtual void SetDestSetOptions(TDestSetOptions* Value) { DestSetOptions = Value; }
  virtual int GetItemCount();
  virtual void ConfigItem(int Index) = 0;
  virtual void AfterConvertItem(int /*Index*/) {}
};

class T1To1ItemMapOptions : public TItemMapOptions {
public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool IsEqual(const TDataConvertModel& Other) const override;
  void ConfigItem(int) override {}
};

class TNTo1ItemMapOptions : public TItemMapOptions {
public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool IsEqual(const TDataConvertModel& Other) const override;
  // The source set selects the item; the destination learns whether it is the first or last.
  void ConfigItem(int Index) override;
};

struct TItemMapItem {
  bool Include = true;
  std::string SourceItem;
  std::string DestItem;

  // DestItem counts only when this item's DestItem is not empty.
  bool IsEqual(const TItemMapItem& Other) const;
};

// Empties Items and adds one included item per name.
void BuildItemMapItems(std::vector<TItemMapItem>& Items, const std::vector<std::string>& Names);

// The two sides of an N-to-N item map: they store their keys in the session section, give a
// destination name per item position, normalise a destination name and accept the chosen one.
// The item map page reads and edits the map through them.
class TSourceItemMapSide {
public:
  virtual ~TSourceItemMapSide() = default;
  virtual void SaveToFile(const std::string& FileName, const std::string& Section) = 0;
  virtual void LoadFromFile(const std::string& FileName, const std::string& Section) = 0;
  virtual void SetSourceSetOptions(TSourceSetOptions* Value) = 0;
  // The options that read the selected item.
  virtual TSourceOptions& GetSourceOptions() = 0;
  // The source items, in set order.
  virtual std::vector<std::string> GetItemList() = 0;
  // Points the source options at item Index of GetItemList.
  virtual void SelectItem(int Index) = 0;
  // The target a source item goes to when nobody chose one.
  virtual std::string GetDefaultDestName(const std::string& SourceItem) = 0;
  // The items a run converts when the targets are files, and whether they are the whole set.
  virtual void SetItemList(const std::vector<std::string>& Names) = 0;
  virtual void SetAllItems(bool Value) = 0;
};

class TDestItemMapSide {
public:
  virtual ~TDestItemMapSide() = default;
  virtual void SaveToFile(const std::string& FileName, const std::string& Section) = 0;
  virtual void LoadFromFile(const std::string& FileName, const std::string& Section) = 0;
  virtual bool IsEqual(const TDestItemMapSide& Other) const = 0;
  virtual void SetDestSetOptions(TDestSetOptions* Value) = 0;
  virtual std::string GetDestName(int Origin) = 0;
  virtual std::string NormalizeName(const std::string& Name) = 0;
  virtual void SetDestName(int Origin, const std::string& Name) = 0;
  virtual void AfterConvertItem(int /*Index*/) {}
  // The options that write the selected target.
  virtual TDestOptions& GetDestOptions() = 0;
  // The targets that exist already (the tables of a database).
  virtual std::vector<std::string> GetItemList() = 0;
  // Points the destination options at an existing target.
  virtual void SelectItem(const std::string& Name) = 0;
  // The column map of a source item as fields-map text ('' when none was made).
  virtual std::string GetFieldsText(const std::string& SourceItem) = 0;
  virtual void SetFieldsText(const std::string& SourceItem, const std::string& Text) = 0;
};

class TNToNItemMapOptions : public TItemMapOptions {
public:
  TNToNItemMapOptions(TConvertSessionObjectFactory& Factory, const TConvertTypeOptions& Options);

  std::vector<TItemMapItem> Items;
  std::unique_ptr<TSourceItemMapSide> SourceSide;
  std::unique_ptr<TDestItemMapSide> DestSide;

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;
  void SetSourceSetOptions(TSourceSetOptions* Value) override;
  void SetDestSetOptions(TDestSetOptions* Value) override;
  // The included items.
  int GetItemCount() override;
  void ConfigItem(int Index) override;
  void AfterConvertItem(int Index) override { DestSide->AfterConvertItem(Index); }

private:
  int GetOriginIndex(int Index) const;
};
