#pragma once
// The dialect of DBF tables.
#include "database/DBHelper.h"
#include "platform/rtl/StrUtils.h"

class TDBFDBHelper : public TDBHelper {
public:
  std::string ClassName() const override { return "TDBFDBHelper"; }
  std::string QuoteName(const std::string& name) const override { return QuoteWith(name, '[', ']'); }
  // DBF tables have no schema: the quoted trimmed name only.
  std::string GetQualifiedName(const std::string& /*schema*/, const std::string& name) const override {
    return QuoteName(platform::rtl::Trim(name));
  }
  bool HasStringToDateFunction() const override { return false; }
  std::string GetBlobTypeName() const override { return "General"; }
  std::string GetClobTypeName() const override { return "Memo"; }
  bool CanGetRecordCount(TUniConnection*, const std::string& query) const override {
    return platform::rtl::LowerCase(query).find("where ") == std::string::npos;
  }
  // Outside the Visual FoxPro format: varchar(255) becomes char(254), varchar(n) char(n),
  // datetime date, and integer, double and float numeric.
  void AdjustNewColumnTypes(TNameValueList& columnTypes) const override;
  // The table format: the destination connection's "DBFFormat" option when there is a
  // destination factory, "dfVisualFoxPro" otherwise; "dfAuto" counts as "dfVisualFoxPro".
  static std::string TableFormat();
};
