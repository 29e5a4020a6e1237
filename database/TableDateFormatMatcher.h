#pragma once
// The date-format matcher of the column-mapping grid when the destination is a table: a column
// is a date column when the table structure gives it a date/time field type.
#include "session/IDateFormatMatcher.h"
#include "session/TableStruct.h"

class TTableDateFormatMatcher : public IDateFormatMatcher {
public:
  explicit TTableDateFormatMatcher(TTableStruct* Struct) : TableStruct(Struct) {}

  TTableStruct* TableStruct; // not owned

  IDateFormatParser* GetDateFormatParser() { return TableStruct->DateFormatParser.get(); }
  bool CanMatch() const { return true; }
  // Raises when the name has no field type in the structure.
  bool IsDateColumn(const std::string& Name) { return TableStruct->IsDateTimeField(Name); }
  bool IsDateField(const std::string& Name) override { return IsDateColumn(Name); }
};
