#pragma once
// The target table of a table destination, its load type and update key, and whether the rows
// go to the database or to a SQL file. Session keys "DestTable" (older: "Table"), "LoadType"
// (0 Append, 1 Replace, 2 Update, 3 Upsert), "UpdateKey", "SaveTo" (older: "SaveToSql"),
// "SaveToSqlFile", "SqlToSqlEncoding".
#include "session/DataConvertModel.h"

#include <string>

class TDestTableOptions : public TDataConvertModel {
public:
  std::string DestTable;
  std::string LoadType;
  std::string UpdateKey;
  std::string SaveTo;
  std::string SaveToSqlFile;
  std::string SqlToSqlEncoding;

  // A missing load type becomes "Replace" (in the object, not only in the file).
  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;
  // The load type of a session's "LoadType" value: its number or its name in any case (absent:
  // Append). Raises ERunRefused naming any other value.
  static std::string LoadTypeOf(const std::string& Text);
  // Where a session's "SaveTo" value sends the rows: "Database Table" (also when absent) or
  // "SQL File", read without regard to letter case, blanks, "-" and "_". Raises ERunRefused
  // naming any other value: a misspelt "SQL File" must not load into the database instead.
  static std::string SaveToOf(const std::string& Text);
};
