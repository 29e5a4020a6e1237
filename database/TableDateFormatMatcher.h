#pragma once
// The date-format matcher of the column-mapping grid when the destination is a table: a column
// is a date column when the table structure gives it a date/time field type, and the formats
// come from the structure's date-format parser.
#include "database/StructDateFormatParser.h"
#include "session/TableStruct.h"
#include "source/DateFormatMatcher.h"

class TTableDateFormatMatcher : public TDateFormatMatcher {
public:
  explicit TTableDateFormatMatcher(TTableStruct* Struct) : TableStruct(Struct) {}

  TTableStruct* TableStruct; // not owned

  TDateFormatParser* GetDateFormatParser() override {
    auto* P = dynamic_cast<TStructDateFormatParser*>(TableStruct->DateFormatParser.get());
    return P ? P->Parser.get() : nullptr;
  }
  bool CanMatch() override { return true; }
  // Raises when the name has no field type in the structure.
  bool IsDateColumn(const std::string& Name) override { return TableStruct->IsDateTimeField(Name); }
};
