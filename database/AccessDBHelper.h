#pragma once
// The dialect of Access databases.
#include "database/DBHelper.h"

class TAccessDBHelper : public TDBHelper {
public:
  std::string ClassName() const override { return "TAccessDBHelper"; }
  std::string QuoteName(const std::string& name) const override { return QuoteWith(name, '[', ']'); }
  bool HasStringToDateFunction() const override { return false; }
  // "select top " + n + the query's text after its first "select" (in any letter case).
  std::string AddRowLimit(const std::string& query, int rowCount) const override;
  std::string GetBlobTypeName() const override { return "OLE Object"; }
  std::string GetClobTypeName() const override { return "Memo"; }
};

// The "select top n" row limit shared with SQL Server.
std::string AddTopRowLimit(const std::string& query, int rowCount);
