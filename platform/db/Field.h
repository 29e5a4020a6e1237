#pragma once
// A column of an open result set and its value in the current row. Values arrive as texts (the
// providers' own renderings: "yyyy-mm-dd hh:nn:ss" for date-times, "." decimals).
#include "platform/db/FieldType.h"

#include <cstdint>
#include <string>

class TField {
public:
  std::string FieldName;
  TFieldType DataType = ftUnknown;
  int64_t Size = 0;          // declared length in characters or bytes; for decimals the scale
  int Precision = 0;         // digits of decimals and floating-point columns
  int Scale = 0;             // decimal places
  std::string DisplayFormat; // set by callers; the layer does not use it
  // The database, table and column the value comes from, when the provider tells (empty for
  // computed columns).
  std::string OriginSchema, OriginTable, OriginName;
  std::string TableAlias; // the table's name as the statement calls it

  bool IsNull() const { return FIsNull; }
  const std::string& AsString() const { return FText; }
  int64_t AsInteger() const; // raises EConvertError when the text is not an integer
  double AsFloat() const;    // raises EConvertError when the text is not a number
  double AsDateTime() const; // raises EConvertError when the text is not a date-time
  bool AsBoolean() const;    // "1"/"true" (any case) and non-zero numbers are true

  void SetData(bool isNull, std::string text) {
    FIsNull = isNull;
    FText = std::move(text);
  }

private:
  bool FIsNull = true;
  std::string FText;
};
