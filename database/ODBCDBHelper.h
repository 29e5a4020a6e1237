#pragma once
// The dialect of ODBC data sources: the generic behaviour, without an upsert statement.
#include "database/DBHelper.h"

class TODBCDBHelper : public TDBHelper {
public:
  std::string ClassName() const override { return "TODBCDBHelper"; }
  bool HasStringToDateFunction() const override { return false; }
};
