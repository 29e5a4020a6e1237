/*
 * Tests how TDBConvertObjectFactory picks its classes from a database type name: writer and date
 * parser classes by exact, case-sensitive name, with generic classes for anything else. It also
 * checks the range clamp on the reader fetch size, reader creation through the shared Makers()
 * table, writer choice by the connection's provider name, and that each kind's parser is built
 * directly. The tests that change shared state (DBReadFetchRows, Makers()) restore it at the end.
 */
#include "app/DBConvertObjectFactory.h"

#include "database/UniDBWriter.h"
#include "platform/db/Connection.h"
#include "platform/rtl/Exception.h"
#include "source/AccessDateFormatParser.h"
#include "source/DB2DateFormatParser.h"
#include "source/MsSqlDateFormatParser.h"
#include "source/MysqlDateFormatParser.h"
#include "source/OracleDateFormatParser.h"
#include "source/PostgresDateFormatParser.h"
#include "source/SqliteDateFormatParser.h"

#include <gtest/gtest.h>

#include <memory>

TEST(DBConvertObjectFactory, ClassChoices) {
  // Only the exact name "MySQL" selects the MySQL writer; other cases such as "mysql", "" or
  // "PostgreSQL" give the generic writer.
  EXPECT_EQ(TDBConvertObjectFactory::DBWriterClassFor("MySQL"), "TMysqlWriter");
  for (const char* p : {"mysql", "MYSQL", "", "PostgreSQL"})
    EXPECT_EQ(TDBConvertObjectFactory::DBWriterClassFor(p), "TUniDBWriter") << p;
  // Each known kind maps to its own parser class; a wrong case ("mysql") or an empty name falls
  // back to TDateFormatParser.
  struct Case {
    const char* type;
    const char* cls;
  } cases[] = {{"Access", "TAccessDateFormatParser"},
               {"DB2", "TDB2DateFormatParser"},
               {"DBF", "TDBFDateFormatParser"},
               {"MySQL", "TMysqlDateFormatParser"},
               {"Oracle", "TOracleDateFormatParser"},
               {"PostgreSQL", "TPostgresDateFormatParser"},
               {"SQL Server", "TMsSqlDateFormatParser"},
               {"SQLite", "TSqliteDateFormatParser"},
               {"Redshift", "TRedshiftDateFormatParser"},
               {"mysql", "TDateFormatParser"},
               {"", "TDateFormatParser"}};
  for (const auto& c : cases)
    EXPECT_EQ(TDBConvertObjectFactory::DateFormatParserClassFor(c.type), c.cls) << c.type;
}

// The setting is used only within 1..65535; 0, -5 and 65536 each give 50, while 1, 200 and 65535
// pass through.
TEST(DBConvertObjectFactory, FetchRowsFallBackTo50OutsideTheirRange) {
  struct Case {
    int setting;
    int rows;
  } cases[] = {{0, 50}, {-5, 50}, {65536, 50}, {1, 1}, {65535, 65535}, {200, 200}};
  // DBReadFetchRows is global, so it is saved and restored around the cases.
  int saved = DBReadFetchRows;
  for (const auto& c : cases) {
    DBReadFetchRows = c.setting;
    EXPECT_EQ(TDBConvertObjectFactory::ReaderFetchRows(), c.rows) << c.setting;
  }
  DBReadFetchRows = saved;
}

TEST(DBConvertObjectFactory, CreatesReadersThroughTheRegisteredMaker) {
  int reader, connection;
  auto* conn = reinterpret_cast<TUniConnection*>(&connection);
  TDBConvertObjectFactory f;
  // Makers() is one table shared by every factory, so the maker set here must be reset at the end
  // of the test.
  auto& m = TDBConvertObjectFactory::Makers();
  int fetched = 0;
  // Checks that CreateDBReader hands over its own connection and the clamped fetch size.
  m.NewDBReader = [&](TUniConnection* c, int rows) {
    EXPECT_EQ(c, conn);
    fetched = rows;
    return reinterpret_cast<TUniDBReader*>(&reader);
  };
  f.SetConnection(conn);
  EXPECT_EQ(f.CreateDBReader(), reinterpret_cast<TUniDBReader*>(&reader));
  EXPECT_EQ(fetched, TDBConvertObjectFactory::ReaderFetchRows());
  m = TDBConvertObjectFactory::TMakers{};
}

// The writer follows the provider name of the current connection: a MySQL connection gives
// TMysqlWriter, SQLite the generic writer, and each writer's query uses that connection.
TEST(DBConvertObjectFactory, MakesTheMysqlWriterOnAMysqlConnection) {
  TUniConnection mysql, sqlite;
  mysql.SetProviderName("MySQL");
  sqlite.SetProviderName("SQLite");
  TDBConvertObjectFactory f;
  f.SetConnection(&mysql);
  std::unique_ptr<TUniDBWriter> w(f.CreateDBWriter());
  EXPECT_NE(dynamic_cast<TMysqlWriter*>(w.get()), nullptr);
  EXPECT_EQ(w->Query->Connection(), &mysql);
  f.SetConnection(&sqlite);
  w.reset(f.CreateDBWriter());
  EXPECT_EQ(dynamic_cast<TMysqlWriter*>(w.get()), nullptr);
  EXPECT_EQ(w->Query->Connection(), &sqlite);
  // With no connection there is no provider name to match, so the generic writer is made.
  TDBConvertObjectFactory unbound;
  w.reset(unbound.CreateDBWriter());
  EXPECT_EQ(dynamic_cast<TMysqlWriter*>(w.get()), nullptr) << "no connection, no provider name";
}

TEST(DBConvertObjectFactory, DateFormatParsersAreMadeDirectly) {
  std::unique_ptr<TDateFormatParser> mysql(TDBConvertObjectFactory::CreateDateFormatParser("MySQL"));
  EXPECT_NE(dynamic_cast<TMysqlDateFormatParser*>(mysql.get()), nullptr);
  EXPECT_EQ(mysql->DefaultDBFormat(), "%Y-%m-%d %H:%i:%s");
  // Unknown kinds get the generic parser, whose default format is "yyyy-mm-dd hh24:mi:ss", unlike
  // MySQL's "%Y-%m-%d %H:%i:%s".
  for (const char* kind : {"", "mysql", "MsSql", "sqlite"}) {
    std::unique_ptr<TDateFormatParser> p(TDBConvertObjectFactory::CreateDateFormatParser(kind));
    EXPECT_EQ(dynamic_cast<TMysqlDateFormatParser*>(p.get()), nullptr) << kind;
    EXPECT_EQ(p->DefaultDBFormat(), "yyyy-mm-dd hh24:mi:ss") << kind;
  }
}

TEST(DBConvertObjectFactory, EveryKindGetsItsOwnParser) {
  auto made = [](const char* kind) {
    return std::unique_ptr<TDateFormatParser>(TDBConvertObjectFactory::CreateDateFormatParser(kind));
  };
  EXPECT_NE(dynamic_cast<TAccessDateFormatParser*>(made("Access").get()), nullptr);
  EXPECT_NE(dynamic_cast<TDB2DateFormatParser*>(made("DB2").get()), nullptr);
  EXPECT_NE(dynamic_cast<TDBFDateFormatParser*>(made("DBF").get()), nullptr);
  EXPECT_NE(dynamic_cast<TOracleDateFormatParser*>(made("Oracle").get()), nullptr);
  EXPECT_NE(dynamic_cast<TPostgresDateFormatParser*>(made("PostgreSQL").get()), nullptr);
  EXPECT_NE(dynamic_cast<TMsSqlDateFormatParser*>(made("SQL Server").get()), nullptr);
  EXPECT_NE(dynamic_cast<TSqliteDateFormatParser*>(made("SQLite").get()), nullptr);
  EXPECT_NE(dynamic_cast<TRedshiftDateFormatParser*>(made("Redshift").get()), nullptr);
  // "MsSql" is not a known kind; only "SQL Server" gives the SQL Server parser.
  EXPECT_EQ(dynamic_cast<TMsSqlDateFormatParser*>(made("MsSql").get()), nullptr);
}
