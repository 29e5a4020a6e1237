/*
 * Builds the two destination-set kinds and routes their persistence. A one-item set saves, loads
 * and compares its single destination options. An N-item set does so through its choice options
 * and fills the destination options only when an item is selected. Both take their parts from the
 * session object factory under the given destination type.
 */
#include "session/DestSetOptions.h"

#include "session/ConvertSessionObjectFactory.h"

TDestSetOptions::TDestSetOptions(TConvertSessionObjectFactory& Factory, const std::string& ADestType)
    : DestType(ADestType), DestOptions(Factory.NewDestOptions(ADestType)) {}

void T1ItemDestSetOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  DestOptions->SaveToFile(FileName, Section);
}

void T1ItemDestSetOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  // AfterLoad follows each load so the destination settles what it has just read.
  DestOptions->LoadFromFile(FileName, Section);
  DestOptions->AfterLoad();
}

bool T1ItemDestSetOptions::IsEqual(const TDataConvertModel& Other) const {
  const auto& O = dynamic_cast<const T1ItemDestSetOptions&>(Other);
  return DestOptions->IsEqual(*O.DestOptions);
}

TNItemDestSetOptions::TNItemDestSetOptions(TConvertSessionObjectFactory& Factory,
                                           const std::string& ADestType)
    : TDestSetOptions(Factory, ADestType), ChoiceOptions(Factory.NewDestSetChoiceOptions(ADestType)) {}

void TNItemDestSetOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  ChoiceOptions->SaveToFile(FileName, Section);
}

void TNItemDestSetOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  ChoiceOptions->LoadFromFile(FileName, Section);
}

bool TNItemDestSetOptions::IsEqual(const TDataConvertModel& Other) const {
  const auto& O = dynamic_cast<const TNItemDestSetOptions&>(Other);
  return ChoiceOptions->IsEqual(*O.ChoiceOptions);
}

void TNItemDestSetOptions::SelectItem(const std::string& Item) {
  // The choice options rewrite the destination for the item, then AfterLoad lets it settle as it
  // does after a file load.
  ChoiceOptions->SelectItem(*DestOptions, Item);
  DestOptions->AfterLoad();
}
