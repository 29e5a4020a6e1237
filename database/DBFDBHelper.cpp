/*
 * Works out the DBF table format from the destination connection. For any format other than Visual
 * FoxPro, it rewrites new column types into ones that format can hold.
 */
#include "database/DBFDBHelper.h"

#include "database/DBObjectFactory.h"
#include "platform/db/Connection.h"
#include "platform/rtl/StrUtils.h"

std::string TDBFDBHelper::TableFormat() {
  std::string format = "dfVisualFoxPro";
  if (DestDBObjectFactory) {
    if (TUniConnection* c = DestDBObjectFactory->GetConnection()) format = c->GetOption("DBFFormat");
  }
  // The automatic format is treated like Visual FoxPro, for which the column types are left
  // unchanged.
  if (format == "dfAuto") format = "dfVisualFoxPro";
  return format;
}

void TDBFDBHelper::AdjustNewColumnTypes(TNameValueList& columnTypes) const {
  if (TableFormat() == "dfVisualFoxPro") return;
  for (size_t i = 0; i < columnTypes.Count(); ++i) {
    const std::string t = platform::rtl::LowerCase(columnTypes.ValueFromIndex(i));
    // Changed types are written in lower case. For example, "varchar(40)" loses its "var" and
    // becomes "char(40)", "nvarchar(40)" also becomes "char(40)", and "varchar(255)" becomes
    // "char(254)".
    if (t.find("varchar") != std::string::npos)
      columnTypes.SetValueFromIndex(i, t == "varchar(255)" ? "char(254)" : t.substr(t.find("var") + 3));
    else if (t.find("datetime") != std::string::npos)
      columnTypes.SetValueFromIndex(i, "date");
    else if (t == "integer" || t == "double" || t == "float")
      columnTypes.SetValueFromIndex(i, "numeric");
  }
}
