#pragma once
// Column types of one database kind turned into those of another, through a generic vocabulary:
// per kind, one list from the kind's type names to generic names and one back. The size or
// precision of a type is carried over and then corrected by rules of the target kind. Every
// conversion is logged.
#include "database/DBHelper.h"
#include "platform/rtl/NameValueList.h"

#include <map>
#include <memory>
#include <string>

class TDBFieldTypeMap {
public:
  TDBFieldTypeMap();
  ~TDBFieldTypeMap();
  TDBFieldTypeMap(const TDBFieldTypeMap&) = delete;
  TDBFieldTypeMap& operator=(const TDBFieldTypeMap&) = delete;

  // The kind names are "Access", "SQL Server", "Oracle", "MySQL", "DB2", "PostgreSQL", "SQLite",
  // "DBF" (exact); any other name keeps the previous list.
  void SetSourceDBType(const std::string& dbType);
  // Also replaces the target dialect (none for names without one).
  void SetTargetDBType(const std::string& dbType);

  // name=type list converted entry by entry (same names and order); between equal kinds only the
  // same-kind corrections are made.
  TNameValueList ConvertTypes(const TNameValueList& types);
  // '' unless both kinds have a list.
  std::string ConvertType(const std::string& typeText);
  // 12 when no target database factory exists; else the major version of its server.
  int GetSqlServerMajorVersion() const;

  // The vocabulary: a kind's generic name for one of its type names, and its type name for a
  // generic name ('' when the list has none).
  std::string GenericName(const std::string& dbType, const std::string& typeName) const;
  std::string KindTypeName(const std::string& dbType, const std::string& genericName) const;

  std::string SourceDBType;
  std::string TargetDBType;

private:
  std::string FixTypeSize(const std::string& text) const;

  std::map<std::string, TNameValueList> FToGeneric;
  std::map<std::string, TNameValueList> FFromGeneric;
  const TNameValueList* FSource = nullptr;
  const TNameValueList* FTarget = nullptr;
  std::unique_ptr<TDBHelper> FTargetHelper;
};
