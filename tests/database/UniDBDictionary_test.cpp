/*
 * Runs the dictionary's catalog queries against a SQLite file holding one table with three indexes
 * and one view. A local subclass answers the two schema calls with nothing. The test checks table
 * and view listing, drop statement quoting, column types, nullability and defaults, index columns
 * and kinds, and which columns form a single-column unique key.
 */
#include "database/UniDBDictionary.h"
#include "tests/platform/db/TestDb.h"

#include <gtest/gtest.h>

namespace {
// The catalog-based operations of the kind-neutral dictionary, on a SQLite file.
class TCatalogDictionary : public TUniDBDictionary {
public:
  // Empty schema answers; the calls below pass an empty schema, or main to the drop statement.
  std::vector<std::string> GetSchemas() override { return {}; }
  std::string GetDefaultSchema() override { return ""; }
};
} // namespace

TEST(UniDBDictionary, CatalogBasedOperationsOnSqlite) {
  testdb::SqliteFile db;
  TUniConnection& c = db.Connection;
  c.ExecSQL("create table orders (id integer primary key, code varchar(20) not null default 'n/a', "
            "amount decimal(12,3), a int, b int)");
  c.ExecSQL("create unique index u_code on orders (code)");
  c.ExecSQL("create unique index u_ab on orders (a, b)");
  c.ExecSQL("create index k_b on orders (b)");
  c.ExecSQL("create view v_orders as select id from orders");
  TCatalogDictionary dict;
  dict.SetConnection(&c);
  EXPECT_FALSE(dict.SupportsSchema());
  EXPECT_EQ(dict.GetTables(""), std::vector<std::string>{"orders"});
  EXPECT_EQ(dict.GetViews(""), std::vector<std::string>{"v_orders"});
  EXPECT_EQ(dict.GetDropTableSql("main", "orders"), "drop table [orders]");

  const auto info = dict.GetTableInfo("", "orders");
  EXPECT_EQ(info->Columns, (std::vector<std::string>{"id", "code", "amount", "a", "b"}));
  // Types come back as a name=value list in declared column order, each entry ended by CRLF.
  EXPECT_EQ(info->Types.Text(),
            "id=integer\r\ncode=varchar(20)\r\namount=decimal(12,3)\r\na=int\r\nb=int\r\n");
  EXPECT_TRUE(info->IsNotNull("code"));
  EXPECT_FALSE(info->IsNotNull("amount"));
  EXPECT_EQ(info->Defaults.Values("code"), "'n/a'");
  // A multi-column index lists its columns comma-separated in index order; u_ab, though unique,
  // names a row only by two columns.
  EXPECT_EQ(info->IndexColumns.Values("u_ab"), "a,b");
  EXPECT_EQ(info->IndexTypes.Values("u_ab"), "UNIQUE");
  EXPECT_EQ(info->IndexTypes.Values("k_b"), "NON_UNIQUE");
  EXPECT_EQ(dict.GetDBFieldTypes("", "orders").Values("code"), "varchar(20)");
  // Only the unique index over one column names a row by itself.
  EXPECT_EQ(dict.GetUniqueKeyColumns("", "orders"), std::vector<std::string>{"code"});
}
