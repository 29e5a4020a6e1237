/*
 * Maps each run item index to a source item and a target. The one-to-one map does nothing per
 * item. The N-to-1 map selects the source item and tells the single destination where it stands in
 * the run. The N-to-N map keeps an Items list whose included entries are numbered in order and
 * resolved through its source and destination sides.
 */
#include "session/ItemMapOptions.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/DestSetOptions.h"
#include "session/SourceSetOptions.h"

int TItemMapOptions::GetItemCount() {
  return SourceSetOptions ? SourceSetOptions->GetItemCount() : 0;
}

bool T1To1ItemMapOptions::IsEqual(const TDataConvertModel& Other) const {
  (void)dynamic_cast<const T1To1ItemMapOptions&>(Other);
  return true;
}

bool TNTo1ItemMapOptions::IsEqual(const TDataConvertModel& Other) const {
  (void)dynamic_cast<const TNTo1ItemMapOptions&>(Other);
  return true;
}

void TNTo1ItemMapOptions::ConfigItem(int Index) {
  SourceSetOptions->SelectItem(Index);
  TDestOptions& Dest = *DestSetOptions->DestOptions;
  Dest.IsNTo1 = true;
  Dest.IsFirstItem = Index == 0;
  // With three items, index 2 is the last, since 3 == 2 + 1; index 0 is also the first, so a
  // one-item run is both.
  Dest.IsLastItem = GetItemCount() == Index + 1;
}

bool TItemMapItem::IsEqual(const TItemMapItem& Other) const {
  // An empty DestItem on this side matches any DestItem on Other, so the test is not symmetric.
  return Include == Other.Include && SourceItem == Other.SourceItem &&
         (DestItem.empty() || DestItem == Other.DestItem);
}

void BuildItemMapItems(std::vector<TItemMapItem>& Items, const std::vector<std::string>& Names) {
  Items.clear();
  for (const auto& Name : Names)
    Items.push_back(TItemMapItem{true, Name, ""});
}

TNToNItemMapOptions::TNToNItemMapOptions(TConvertSessionObjectFactory& Factory, const TConvertTypeOptions&)
    : SourceSide(Factory.NewSourceItemMapSide()), DestSide(Factory.NewDestItemMapSide()) {}

void TNToNItemMapOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  SourceSide->SaveToFile(FileName, Section);
  DestSide->SaveToFile(FileName, Section);
}

void TNToNItemMapOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  SourceSide->LoadFromFile(FileName, Section);
  DestSide->LoadFromFile(FileName, Section);
}

bool TNToNItemMapOptions::IsEqual(const TDataConvertModel& Other) const {
  const auto& O = dynamic_cast<const TNToNItemMapOptions&>(Other);
  if (Items.size() != O.Items.size()) return false;
  for (size_t I = 0; I < Items.size(); ++I)
    if (!Items[I].IsEqual(O.Items[I])) return false;
  return DestSide->IsEqual(*O.DestSide);
}

void TNToNItemMapOptions::SetSourceSetOptions(TSourceSetOptions* Value) {
  TItemMapOptions::SetSourceSetOptions(Value);
  SourceSide->SetSourceSetOptions(Value);
}

void TNToNItemMapOptions::SetDestSetOptions(TDestSetOptions* Value) {
  TItemMapOptions::SetDestSetOptions(Value);
  DestSide->SetDestSetOptions(Value);
}

int TNToNItemMapOptions::GetItemCount() {
  int Count = 0;
  for (const auto& Item : Items)
    if (Item.Include) ++Count;
  return Count;
}

int TNToNItemMapOptions::GetOriginIndex(int Index) const {
  int Seen = -1;
  for (size_t I = 0; I < Items.size(); ++I)
    if (Items[I].Include && ++Seen == Index) return static_cast<int>(I);
  throw Exception("TNToNItemMapOptions.GetOriginIndex(" + std::to_string(Index) + ")");
}

void TNToNItemMapOptions::ConfigItem(int Index) {
  int Origin = GetOriginIndex(Index);
  std::string SourceName = Items[Origin].SourceItem;
  std::string DestName = DestSide->GetDestName(Origin);
  auto& SourceSet = dynamic_cast<TNItemSourceSetOptions&>(*SourceSetOptions);
  SourceSet.SelectItem(SourceSet.IndexOfItem(SourceName));
  // A target marked "To Be Created", in any letter case, takes the name the source set derives
  // from the source item, before normalisation.
  if (platform::rtl::SameText(DestName, "To Be Created")) DestName = SourceSet.GetDestItemName(SourceName);
  DestName = DestSide->NormalizeName(DestName);
  // The normalised name is written back to the item, then selected in the destination set, then
  // stored on the destination side.
  Items[Origin].DestItem = DestName;
  DestSetOptions->SelectItem(DestName);
  DestSide->SetDestName(Origin, DestName);
}
