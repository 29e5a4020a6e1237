/*
 * Checks the loader's settings and the table's shape, then quotes the target table and its columns
 * for the connection's provider. The rows then go to the driver's bulk load while the connection
 * is held.
 */
#include "platform/db/Loader.h"

#include "platform/db/DBError.h"
#include "platform/rtl/StrUtils.h"

int64_t TUniLoader::LoadFromDataSet(const TMemTable& table) {
  if (!Connection) throw EDatabaseError("Loader has no connection");
  if (TableName.empty()) throw EDatabaseError("Loader: no table name");
  if (table.FieldNames.empty()) throw EDatabaseError("Loader: the table has no columns");
  const bool mysql = Connection->ProviderName() == "MySQL";
  // MySQL quotes names with backquotes and every other provider with double quotes. The schema
  // prefix is added on MySQL only.
  const char open = mysql ? '`' : '"', close = mysql ? '`' : '"';
  platform::db::LoadTable lt;
  lt.QualifiedTable = platform::rtl::EncloseText(TableName, open, close);
  if (mysql && !Schema.empty())
    lt.QualifiedTable = platform::rtl::EncloseText(Schema, open, close) + "." + lt.QualifiedTable;
  for (const auto& f : table.FieldNames)
    lt.QuotedColumns.push_back(platform::rtl::EncloseText(f, open, close));
  for (size_t r = 0; r < table.Rows.size(); ++r)
    if (table.Rows[r].size() != table.FieldNames.size())
      throw EDatabaseError("Loader: row " + std::to_string(r + 1) + " does not have one value per column");
  lt.Rows = &table.Rows;
  // An empty table returns 0 before the connection is held, so nothing reaches the driver.
  if (table.Rows.empty()) return 0;
  auto hold = Connection->Hold();
  return Connection->Driver().BulkLoad(lt);
}
