/*
 * Keeps a destination's per-column settings in four stores: the ordered name list, name=value
 * lists for date formats and NULLIF values, and the numeric-name list. AddItemInfo and
 * LoadItemInfo feed one shared adder. The index getters go through GetFieldName, so each checks
 * the bounds once.
 */
#include "session/DestOptions.h"

#include "platform/rtl/Exception.h"

#include <algorithm>

bool TDestOptions::IsEqual(const TDataConvertModel& Other) const {
  // Throws std::bad_cast when Other is not a TDestOptions; NumericFields, the writer and the flags
  // take no part in the comparison.
  const auto& O = dynamic_cast<const TDestOptions&>(Other);
  return FieldNames == O.FieldNames && DateFormats.Text() == O.DateFormats.Text() &&
         NullIfs.Text() == O.NullIfs.Text();
}

void TDestOptions::PrepareConvert() {
  AfterLoad();
  PrepareDataWriter();
}

void TDestOptions::AddInfo(const TDestItemInfo& Info, bool CheckDateField) {
  FieldNames.push_back(Info.Name);
  // A nameless field still enters FieldNames, so positions stay aligned, but it never gets a date
  // format; with the check on and no matcher set, no date format is kept.
  if (!Info.Name.empty() && !Info.DateFormat.empty() &&
      (!CheckDateField || (DateFormatMatcher && DateFormatMatcher->IsDateField(Info.Name))))
    DateFormats.SetValue(Info.Name, Info.DateFormat);
  if (!Info.NullIf.empty()) NullIfs.SetValue(Info.Name, Info.NullIf);
  if (Info.IsNumeric) NumericFields.push_back(Info.Name);
}

void TDestOptions::AddItemInfo(const TDestItemInfo& Info) {
  AddInfo(Info, true);
}
void TDestOptions::LoadItemInfo(const TDestItemInfo& Info) {
  AddInfo(Info, false);
}

void TDestOptions::ClearItemInfos() {
  FieldNames.clear();
  DateFormats.Clear();
  NullIfs.Clear();
  NumericFields.clear();
}

std::string TDestOptions::GetFieldName(int I) const {
  if (I < 0 || I >= GetFieldCount()) throw EListError("List index out of bounds (" + std::to_string(I) + ")");
  return FieldNames[I];
}

std::string TDestOptions::GetDateFormat(int I) const {
  return DateFormats.Values(GetFieldName(I));
}
std::string TDestOptions::GetNullIf(int I) const {
  return NullIfs.Values(GetFieldName(I));
}

bool TDestOptions::IsNumericField(int I) const {
  std::string Name = GetFieldName(I);
  return std::find(NumericFields.begin(), NumericFields.end(), Name) != NumericFields.end();
}
