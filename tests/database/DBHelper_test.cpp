/*
 * Checks the helpers that TDBObjectFactory::NewDBHelper returns for a database kind string. It
 * covers which class each kind gets, how each kind quotes names and escapes literals, the upsert
 * SQL each kind builds, and the row limits, date functions, type names and commit settings each
 * kind reports. Tests get a helper through Helper, which records a failure for an unknown kind but
 * still returns the null result. The DBF column adjustment reads the global DestDBObjectFactory,
 * so that test sets it around a single call. The last test covers TextToBool and how
 * TNameValueList matches names.
 */
#include "database/DBObjectFactory.h"
#include "platform/db/Connection.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NameValueList.h"

#include <gtest/gtest.h>

namespace {
// Records a non-fatal failure that names the kind when the factory has no helper for it, and
// returns the result either way, so the result may be null.
std::unique_ptr<TDBHelper> Helper(const std::string& kind) {
  auto h = TDBObjectFactory::NewDBHelper(kind);
  if (!h) ADD_FAILURE() << "no helper for " << kind;
  return h;
}
// Paired by index with kValues for the upsert tests: each placeholder is ":p_", then the column
// name, then "_0".
const std::vector<std::string> kNames = {"id", "name", "qty"};
const std::vector<std::string> kValues = {":p_id_0", ":p_name_0", ":p_qty_0"};
} // namespace

// Each kind maps to exactly one class name, and the two SQL Server style kinds share one class.
TEST(DBHelper, HelperByKindNameIsExact) {
  const std::pair<const char*, const char*> cases[] = {
      {"Access", "TAccessDBHelper"},
      {"DB2", "TDB2DBHelper"},
      {"DBF", "TDBFDBHelper"},
      {"SQL Server", "TMsSqlDBHelper"},
      {"Azure SQL", "TMsSqlDBHelper"},
      {"MySQL", "TMysqlDBHelper"},
      {"ODBC", "TODBCDBHelper"},
      {"Oracle", "TOracleDBHelper"},
      {"PostgreSQL", "TPostgresDBHelper"},
      {"SQLite", "TSqliteDBHelper"},
      {"Redshift", "TRedshiftDBHelper"},
  };
  for (const auto& [kind, cls] : cases)
    EXPECT_EQ(Helper(kind)->ClassName(), cls) << kind;
  // Kind strings match exactly: letter case ("mysql"), a short form ("Postgres"), the empty string
  // and an unlisted kind all get a null helper.
  for (const char* kind : {"", "mysql", "Postgres", "MongoDB"})
    EXPECT_EQ(TDBObjectFactory::NewDBHelper(kind), nullptr) << kind;
}

TEST(DBHelper, QuotingAndEscapingPerKind) {
  struct Case {
    const char* kind;
    const char* name;
    const char* quoted;
  };
  // Each kind wraps a name in its own pair of quote characters and doubles the closing quote when
  // it appears inside the name. For MySQL, backquotes already in the name are plain characters, so
  // "`order`" gets three backquotes on each side. The SQLite and PostgreSQL rows show an already
  // wrapped name coming back unchanged, while the Access "[a" row gains brackets. ODBC adds no
  // quoting at all.
  const Case quoting[] = {
      {"MySQL", "order", "`order`"},
      {"MySQL", "`order`", "```order```"},   // backquotes are part of the name like any character
      {"MySQL", "a`b", "`a``b`"},            // a backquote inside is doubled, not trusted
      {"MySQL", "`a`.`b`", "```a``.``b```"}, // two identifiers are not one quoted name
      {"MySQL", "`a``b`", "```a````b```"},
      {"MySQL", "`x` or 1=1 -- `", "```x`` or 1=1 -- ```"},
      {"SQLite", "t", "[t]"},
      {"SQLite", "[t]", "[t]"},
      {"SQLite", "a]b", "[a]]b]"},
      {"Access", "[a", "[[a]"},
      {"SQL Server", "x y", "[x y]"},
      {"DBF", "f", "[f]"},
      {"Oracle", "t", "\"t\""},
      {"Oracle", "a\"b", "\"a\"\"b\""},
      {"PostgreSQL", "\"t\"", "\"t\""},
      {"Redshift", "t", "\"t\""},
      {"DB2", "t", "\"t\""},
      {"ODBC", "t", "t"},
  };
  for (const auto& c : quoting)
    EXPECT_EQ(Helper(c.kind)->QuoteName(c.name), c.quoted) << c.kind << " " << c.name;

  const auto mysql = Helper("MySQL");
  // The input a, backslash, quote, b, double quote, newline comes out as a, two backslashes,
  // backslash-quote, b, the unchanged double quote, backslash-n. If backslashes were doubled after
  // the quotes, the backslash just added before the quote would be doubled too.
  EXPECT_EQ(mysql->EscapeString("a\\'b\"\n"), "a\\\\\\'b\"\\n"); // backslashes first, then quotes
  // NUL, CR, LF and Ctrl-Z as their escapes, so no client cuts or reflows the literal.
  EXPECT_EQ(mysql->EscapeString(std::string("x\0y\r\n\x1a\\", 7)), "x\\0y\\r\\n\\Z\\\\");
  // PostgreSQL doubles single quotes and leaves backslashes alone. SQLite also doubles quotes, so
  // two quotes become four.
  EXPECT_EQ(Helper("PostgreSQL")->EscapeString("it's \\"), "it''s \\");
  EXPECT_EQ(Helper("SQLite")->EscapeString("''"), "''''");

  // Qualified names trim both parts; kinds without schemas drop it.
  EXPECT_EQ(mysql->GetQualifiedName("  ", " t "), "`t`");
  EXPECT_EQ(mysql->GetQualifiedName(" s ", " t "), "`s`.`t`");
  // ODBC joins the trimmed parts with a dot and quotes neither part. SQLite and DBF drop the
  // schema even when one is given, and Oracle quotes both parts.
  EXPECT_EQ(Helper("ODBC")->GetQualifiedName(" s ", " t "), "s.t");
  EXPECT_EQ(Helper("SQLite")->GetQualifiedName("main", "t"), "[t]");
  EXPECT_EQ(Helper("DBF")->GetQualifiedName("x", " t"), "[t]");
  EXPECT_EQ(Helper("Oracle")->GetQualifiedName("hr", "emp"), "\"hr\".\"emp\"");
  // An empty list gives an empty string. Otherwise each name is quoted on its own and the names
  // are joined by commas with no spaces.
  EXPECT_EQ(mysql->QuoteNameList({}), "");
  EXPECT_EQ(mysql->QuoteNameList({"a", "b c"}), "`a`,`b c`");
}

TEST(DBHelper, UpsertStatementsPerKind) {
  // Expected statements for schema s, table t, key id and kNames/kValues, with lines separated by
  // CR LF. The MySQL, Oracle and PostgreSQL forms leave the key out of the update list. The SQL
  // Server and DB2 forms assign every column, key included. SQLite replaces the whole row and
  // drops the schema.
  const std::pair<const char*, const char*> cases[] = {
      {"MySQL", "INSERT INTO `s`.`t` (`id`,`name`,`qty`)\r\nVALUES (:p_id_0,:p_name_0,:p_qty_0)\r\n"
                "ON DUPLICATE KEY UPDATE `name`=:p_name_0,`qty`=:p_qty_0"},
      {"Oracle",
       "MERGE INTO \"s\".\"t\" USING dual ON (\"id\"=:p_id_0)\r\nWHEN MATCHED THEN UPDATE SET "
       "\"name\"=:p_name_0,\"qty\"=:p_qty_0\r\nWHEN NOT MATCHED THEN INSERT (\"id\",\"name\",\"qty\")\r\n"
       "VALUES (:p_id_0,:p_name_0,:p_qty_0)"},
      {"PostgreSQL",
       "WITH upsert AS (UPDATE \"s\".\"t\" SET \"name\"=:p_name_0,\"qty\"=:p_qty_0 WHERE "
       "\"id\"=:p_id_0 RETURNING *)\r\nINSERT INTO \"s\".\"t\" (\"id\",\"name\",\"qty\") SELECT "
       ":p_id_0,:p_name_0,:p_qty_0 WHERE NOT EXISTS (SELECT * FROM upsert)"},
      {"SQL Server",
       "if not exists (select 1 from [s].[t] where [id]=:p_id_0)\r\n\tinsert into [s].[t] "
       "([id],[name],[qty]) values (:p_id_0,:p_name_0,:p_qty_0)\r\nelse\r\n\tupdate [s].[t] set "
       "[id]=:p_id_0,[name]=:p_name_0,[qty]=:p_qty_0 where [id]=:p_id_0"},
      {"DB2",
       "MERGE INTO \"s\".\"t\" AS tab\r\nUSING (VALUES\r\n\t(:p_id_0,:p_name_0,:p_qty_0)\r\n) AS merge "
       "(\"id\",\"name\",\"qty\")\r\nON tab.\"id\" = merge.\"id\"\r\nWHEN MATCHED THEN\r\n\tUPDATE SET "
       "tab.\"id\"=merge.\"id\",tab.\"name\"=merge.\"name\",tab.\"qty\"=merge.\"qty\"\r\nWHEN NOT MATCHED "
       "THEN\r\n\tINSERT (\"id\",\"name\",\"qty\")\r\n\tVALUES (merge.\"id\",merge.\"name\",merge.\"qty\")"},
      {"SQLite", "INSERT OR REPLACE INTO [t] ([id],[name],[qty])\r\nVALUES (:p_id_0,:p_name_0,:p_qty_0)"},
  };
  for (const auto& [kind, sql] : cases)
    EXPECT_EQ(Helper(kind)->GetUpsertSql("s", "t", "id", kNames, kValues), sql) << kind;
  // Redshift must produce the very same text as PostgreSQL.
  EXPECT_EQ(Helper("Redshift")->GetUpsertSql("s", "t", "id", kNames, kValues),
            Helper("PostgreSQL")->GetUpsertSql("s", "t", "id", kNames, kValues));

  // Key last: no trailing separator; a key differing in letter case is assigned like any column.
  const auto mysql = Helper("MySQL");
  EXPECT_EQ(mysql->GetUpsertSql("", "t", "qty", kNames, kValues),
            "INSERT INTO `t` (`id`,`name`,`qty`)\r\nVALUES (:p_id_0,:p_name_0,:p_qty_0)\r\n"
            "ON DUPLICATE KEY UPDATE `id`=:p_id_0,`name`=:p_name_0");
  EXPECT_NE(mysql->GetUpsertSql("", "t", "ID", kNames, kValues).find("`id`=:p_id_0"), std::string::npos);
  // With qty as the key, PostgreSQL's SET list ends at name and is followed directly by WHERE,
  // with no stray comma.
  EXPECT_NE(
      Helper("PostgreSQL")->GetUpsertSql("", "t", "qty", kNames, kValues).find("\"name\"=:p_name_0 WHERE"),
      std::string::npos);
  // The key has to be one of the column names; for Oracle, a key not in the list throws
  // EListError.
  EXPECT_THROW(Helper("Oracle")->GetUpsertSql("", "t", "nokey", kNames, kValues), EListError);
  // These three kinds build no upsert statement and throw Exception instead.
  for (const char* kind : {"Access", "DBF", "ODBC"})
    EXPECT_THROW(Helper(kind)->GetUpsertSql("", "t", "id", kNames, kValues), Exception) << kind;
}

TEST(DBHelper, RowLimitsDateFunctionsAndTypeNamesPerKind) {
  // One row of expected answers per kind. A kind without a string-to-date function reports an
  // empty name, and a kind without a current-time query reports an empty string.
  struct Case {
    const char* kind;
    const char* limited; // AddRowLimit("select a from t", 5)
    bool hasToDate;
    const char* toDate; // for ftDateTime
    const char* nowSql;
    const char* blob;
    const char* clob;
    const char* nclob;
    // The value GetCommitInterval returns: 50 for MySQL, 100 for SQL Server and 1000 for the other
    // kinds listed.
    int commit;
    // PostgreSQL is the only kind here that answers false.
    bool transactions;
  };
  // Row limits take four forms: a "limit" suffix, "top" after select, DB2's "fetch first ... rows
  // only" suffix, or Oracle's ROWNUM condition. DBF and ODBC return the query unchanged.
  const Case cases[] = {
      {"MySQL", "select a from t limit 5", true, "str_to_date", "select now()", "BLOB", "TEXT", "TEXT", 50,
       true},
      {"Access", "select top 5 a from t", false, "", "", "OLE Object", "Memo", "Memo", 1000, true},
      {"SQL Server", "select top 5 a from t", false, "", "select getdate()", "IMAGE, VARBINARY(MAX)",
       "[N]TEXT, [N]VARCHAR(MAX)", "NVARCHAR(MAX)", 100, true},
      {"DB2", "select a from t fetch first 5 rows only", true, "TIMESTAMP_FORMAT",
       "select current time from (values 1) as test", "BLOB", "CLOB", "CLOB", 1000, true},
      {"Oracle", "select a from t where ROWNUM <= 5", true, "to_date", "select sysdate from dual", "BLOB",
       "CLOB", "CLOB", 1000, true},
      {"PostgreSQL", "select a from t limit 5", true, "to_timestamp", "select now()", "BYTEA", "TEXT", "TEXT",
       1000, false},
      {"SQLite", "select a from t limit 5", false, "", "", "BLOB", "CLOB", "CLOB", 1000, true},
      {"DBF", "select a from t", false, "", "", "General", "Memo", "Memo", 1000, true},
      {"ODBC", "select a from t", false, "", "", "BLOB", "CLOB", "CLOB", 1000, true},
  };
  for (const auto& c : cases) {
    const auto h = Helper(c.kind);
    EXPECT_EQ(h->AddRowLimit("select a from t", 5), c.limited) << c.kind;
    EXPECT_EQ(h->HasStringToDateFunction(), c.hasToDate) << c.kind;
    EXPECT_EQ(h->GetStringToDateFunction(ftDateTime), c.toDate) << c.kind;
    EXPECT_EQ(h->GetCurrentTimeSql(), c.nowSql) << c.kind;
    EXPECT_EQ(h->GetBlobTypeName(), c.blob) << c.kind;
    EXPECT_EQ(h->GetClobTypeName(), c.clob) << c.kind;
    EXPECT_EQ(h->GetNClobTypeName(), c.nclob) << c.kind;
    EXPECT_EQ(h->GetCommitInterval(), c.commit) << c.kind;
    EXPECT_EQ(h->UseTransaction(), c.transactions) << c.kind;
  }
  const auto ora = Helper("Oracle");
  // The field type picks Oracle's function: to_date for ftDateTime, to_timestamp for ftTimeStamp,
  // and none for a string type.
  EXPECT_EQ(ora->GetStringToDateFunction(ftTimeStamp), "to_timestamp");
  EXPECT_EQ(ora->GetStringToDateFunction(ftString), "");
  EXPECT_EQ(ora->GetCurrentTimeFunction(), "sysdate");
  // When the query already has a where clause, Oracle joins the ROWNUM test with "and" instead of
  // starting a second clause.
  EXPECT_EQ(ora->AddRowLimit("select a from t where b=1", 3), "select a from t where b=1 and ROWNUM <= 3");
  // A real format wraps the quoted column in to_char and aliases the result back to the column
  // name, so the result set keeps that name. "Default" returns only the quoted name.
  EXPECT_EQ(ora->GetFormattedColumn("d", "yyyy-mm-dd"), "to_char(\"d\",'yyyy-mm-dd') \"d\"");
  EXPECT_EQ(ora->GetFormattedColumn("d", "Default"), "\"d\"");
  // Number formats are also passed through ltrim and aliased the same way.
  EXPECT_EQ(ora->GetFormattedNumberColumn("n", "999.99"), "ltrim(to_char(\"n\",'999.99')) \"n\"");
  // A query containing unpivot gets false from Oracle's record-count check.
  EXPECT_FALSE(ora->CanGetRecordCount(nullptr, "select * from t unpivot (x for y in (a))"));
  // SQL Server converts the placeholder to the given type, and MySQL's alternative form below
  // returns the bare placeholder.
  EXPECT_EQ(Helper("SQL Server")->GetParamExpr("p_name_0", "nvarchar(50)"),
            "convert(nvarchar(50),:p_name_0)");
  EXPECT_EQ(Helper("MySQL")->GetParamExprAlt("p_b_0", "blob"), ":p_b_0");
  // MySQL ignores the format and gives only the quoted column.
  EXPECT_EQ(Helper("MySQL")->GetFormattedColumn("d", "x"), "`d`");
  // Access finds the select keyword whatever its case and writes it back in lower case, while the
  // rest of the query, "FROM" included, keeps its case.
  EXPECT_EQ(Helper("Access")->AddRowLimit("SELECT a FROM t", 2), "select top 2 a FROM t");

  const auto mysql = Helper("MySQL");
  // For MySQL, only the plain query passes. A nested upper-case SELECT gives false, and so does a
  // column name that merely contains "select", such as "selected".
  EXPECT_TRUE(mysql->CanGetRecordCount(nullptr, "select a from t"));
  EXPECT_FALSE(mysql->CanGetRecordCount(nullptr, "select a from t where a in (SELECT b from u)"));
  EXPECT_FALSE(mysql->CanGetRecordCount(nullptr, "select selected from t"));
  // DBF answers false even for a one-table query with a where clause.
  EXPECT_FALSE(Helper("DBF")->CanGetRecordCount(nullptr, "select * from t where a=1"));
}

TEST(DBHelper, NewMysqlColumnsWidenOnlyPastTheTotal) {
  // Builds count columns of type VARCHAR(length) named c0, c1, and so on, followed by an int
  // column n.
  auto table = [](int count, int length) {
    TNameValueList l;
    for (int i = 0; i < count; ++i)
      l.Add(std::string("c").append(std::to_string(i)),
            std::string("VARCHAR(").append(std::to_string(length)).append(")"));
    l.Add("n", "int");
    return l;
  };
  const auto mysql = Helper("MySQL");
  TNameValueList exact = table(20, 1000); // exactly 20000: stays
  mysql->AdjustNewColumnTypes(exact);
  EXPECT_EQ(exact.Values("c0"), "VARCHAR(1000)");
  // Twenty-one columns of 1000 plus s at 250 add up to 21250, past the 20000 total. The last wide
  // column, c20, becomes text, while s and n keep their types.
  TNameValueList over = table(21, 1000);
  over.Add("s", "varchar(250)");
  mysql->AdjustNewColumnTypes(over);
  EXPECT_EQ(over.Values("c20"), "text");
  EXPECT_EQ(over.Values("s"), "varchar(250)");
  EXPECT_EQ(over.Values("n"), "int");
  // A varchar with no length cannot be added to the total and throws EConvertError.
  TNameValueList bare;
  bare.Add("a", "varchar");
  EXPECT_THROW(mysql->AdjustNewColumnTypes(bare), EConvertError);

  // DBF tables outside the Visual FoxPro format (the destination's "DBFFormat" option).
  TDBObjectFactory dbf("DBF");
  // The option set on the factory's connection selects the dBase III format. DestDBObjectFactory
  // is global, so it is cleared right after the single call and later helpers see no destination
  // factory.
  dbf.GetConnection()->SpecificOptions["DBFFormat"] = "dfdBaseIII";
  DestDBObjectFactory = &dbf;
  TNameValueList cols;
  // Each type is used as both name and value, so the result lists each type beside its
  // replacement: char capped at 254, date, numeric, or text unchanged.
  for (const char* t : {"varchar(255)", "VARCHAR(40)", "datetime", "integer", "double", "float", "text"})
    cols.Add(t, t);
  Helper("DBF")->AdjustNewColumnTypes(cols);
  DestDBObjectFactory = nullptr;
  // Text writes one name=value pair per line, each ending in CR LF.
  EXPECT_EQ(cols.Text(),
            "varchar(255)=char(254)\r\nVARCHAR(40)=char(40)\r\ndatetime=date\r\ninteger=numeric\r\n"
            "double=numeric\r\nfloat=numeric\r\ntext=text\r\n");
  TNameValueList fox;
  fox.Add("a", "varchar(255)");
  Helper("DBF")->AdjustNewColumnTypes(fox); // no destination factory: Visual FoxPro, unchanged
  EXPECT_EQ(fox.Values("a"), "varchar(255)");
}

TEST(TableInfo, FlagTextsReadAsBooleans) {
  // "-1", "1" and "7" count as true, and so do "True" and "true". Zero, "False", the empty string,
  // "yes" and text with trailing characters such as "1x" count as false.
  const std::pair<const char*, bool> cases[] = {
      {"-1", true}, {"1", true},      {"7", true}, {"True", true}, {"true", true},
      {"0", false}, {"False", false}, {"", false}, {"yes", false}, {"1x", false}};
  for (const auto& [text, value] : cases)
    EXPECT_EQ(TextToBool(text), value) << text;
  TNameValueList l;
  l.SetValue("a=b", "1"); // names may hold "="
  // Names match regardless of letter case, so "A=B" replaces the value stored under "a=b" instead
  // of adding a second entry.
  l.SetValue("A=B", "-1");
  EXPECT_EQ(l.Count(), 1u);
  EXPECT_EQ(l.Values("a=b"), "-1");
}
