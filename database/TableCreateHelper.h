#pragma once
// The columns proposed for a new table made from a source without database types of its own
// (a sheet, a text file): every source field keeps its place and name and gets the target's
// column type for the field type detected from the sample rows.
#include "database/FieldTypeColumnMap.h"
#include "platform/rtl/NameValueList.h"
#include "session/TableStruct.h"

#include <string>
#include <vector>

class TTableCreateHelper {
public:
  std::string Schema;
  std::string TableName;                // the proposed table name
  TNameValueList ColumnTypes;           // column name = column type, one entry per source field in order
  std::vector<std::string> ColumnNames; // plain column names, for a source without field types
  TFieldTypeColumnMap TypeMap;

  // FieldTypes: source field name = field type name ("ftInteger"), in source order. Repeated
  // names stay separate entries: the dialog numbers them. Decimals (parallel to FieldTypes, may
  // be empty): the exact decimal type of a field whose numbers show fixed decimals.
  void LoadFromSourceFields(const TNameValueList& fieldTypes, const std::string& destDBType,
                            const std::vector<TTableStruct::TDecimalSize>& decimals = {});
};
