#pragma once
// The in-memory description of one table: columns with types, defaults and flags, and its
// indexes. The primary key is not an index entry: its columns carry PrimaryKeyFlags.
#include "platform/rtl/NameValueList.h"

#include <string>
#include <vector>

class TTableInfo {
public:
  std::string Schema;
  std::string TableName;
  std::vector<std::string> Columns;  // column names in table order
  TNameValueList Types;              // column = data type text, e.g. varchar(255)
  TNameValueList NotNullFlags;       // column = Boolean text
  TNameValueList PrimaryKeyFlags;    // column = Boolean text
  TNameValueList AutoIncrementFlags; // column = Boolean text
  TNameValueList Defaults;           // column = default value text
  TNameValueList IndexColumns;       // index = its columns joined with "," in index order
  TNameValueList IndexTypes;         // index = "UNIQUE" or "NON_UNIQUE"

  bool IsNotNull(const std::string& column) const { return TextToBool(NotNullFlags.Values(column)); }
  bool IsPrimaryKey(const std::string& column) const { return TextToBool(PrimaryKeyFlags.Values(column)); }
  bool IsAutoIncrement(const std::string& column) const {
    return TextToBool(AutoIncrementFlags.Values(column));
  }
};
