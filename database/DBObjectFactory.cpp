/*
 * Builds, for one database kind, the logon and then, from the connection that logon owns, the
 * dictionary and SQL executor, which all share that connection. The static makers create these
 * objects for any kind name, compared exactly, and the caller owns what they return. Table
 * creators come from the function objects registered in Makers, which NewTableCreator calls both
 * to make and to free a creator.
 */
#include "database/DBObjectFactory.h"

#include "database/AccessDBHelper.h"
#include "database/DB2DBHelper.h"
#include "database/DBFDBHelper.h"
#include "database/DBLogon.h"
#include "database/DBLogonFactory.h"
#include "database/DBLogonOption.h"
#include "database/MsSqlDBHelper.h"
#include "database/MysqlDBDictionary.h"
#include "database/MysqlDBHelper.h"
#include "database/ODBCDBHelper.h"
#include "database/OracleDBHelper.h"
#include "database/PostgresDBHelper.h"
#include "database/SqliteDBHelper.h"
#include "database/UniSqlExecutor.h"
#include "platform/db/Connection.h"

TDBObjectFactory* SourceDBObjectFactory = nullptr;
TDBObjectFactory* DestDBObjectFactory = nullptr;

namespace {
// The deleter of the empty result, so that the returned pointer has a deleter function in every
// case.
void NoCreator(TTableCreator*) {}
} // namespace

// A function-local static is built on its first call, so registering makers from other files does
// not depend on the order in which static objects are initialized.
TDBObjectFactory::TMakers& TDBObjectFactory::Makers() {
  static TMakers makers;
  return makers;
}

// Logon is set in the initializer list before the body runs, so GetConnection can read it when the
// dictionary and executor are made.
TDBObjectFactory::TDBObjectFactory(const std::string& dbType) : DBType(dbType), Logon(NewLogon(dbType)) {
  Dictionary = NewDictionary(GetConnection());
  SqlExecutor = NewSqlExecutor(GetConnection());
}

// The executor and the dictionary keep the logon's connection pointer, so they are freed before
// the logon that owns the connection.
TDBObjectFactory::~TDBObjectFactory() {
  SqlExecutor.reset();
  Dictionary.reset();
  Logon.reset();
}

TUniConnection* TDBObjectFactory::GetConnection() const {
  return Logon->Connection.get();
}

std::unique_ptr<TUniConnection> TDBObjectFactory::NewConnection(const std::string& dbType) {
  auto c = std::make_unique<TUniConnection>();
  c->LoginPrompt = false;
  // "Azure SQL" uses the SQL Server provider; every other name is passed to the provider
  // unchanged.
  c->SetProviderName(dbType == "Azure SQL" ? "SQL Server" : dbType);
  return c;
}

std::unique_ptr<TDBHelper> TDBObjectFactory::NewDBHelper(const std::string& dbType) {
  if (dbType == "Access") return std::make_unique<TAccessDBHelper>();
  if (dbType == "DB2") return std::make_unique<TDB2DBHelper>();
  if (dbType == "DBF") return std::make_unique<TDBFDBHelper>();
  if (dbType == "SQL Server" || dbType == "Azure SQL") return std::make_unique<TMsSqlDBHelper>();
  if (dbType == "MySQL") return std::make_unique<TMysqlDBHelper>();
  if (dbType == "ODBC") return std::make_unique<TODBCDBHelper>();
  if (dbType == "Oracle") return std::make_unique<TOracleDBHelper>();
  if (dbType == "PostgreSQL") return std::make_unique<TPostgresDBHelper>();
  if (dbType == "SQLite") return std::make_unique<TSqliteDBHelper>();
  if (dbType == "Redshift") return std::make_unique<TRedshiftDBHelper>();
  // An unknown kind gives null.
  return nullptr;
}

std::unique_ptr<TDBDictionary> TDBObjectFactory::NewDictionary(TUniConnection* connection) {
  // Only a connection whose provider is "MySQL" gets a dictionary; a null connection or any other
  // provider gives null.
  if (!connection || connection->ProviderName() != "MySQL") return nullptr;
  auto d = std::make_unique<TMysqlDBDictionary>();
  d->SetConnection(connection);
  return d;
}

std::unique_ptr<TSqlExecutor> TDBObjectFactory::NewSqlExecutor(TUniConnection* connection) {
  auto e = std::make_unique<TUniSqlExecutor>();
  e->SetConnection(connection);
  return e;
}

std::unique_ptr<TDBLogon> TDBObjectFactory::NewLogon(const std::string& dbType) {
  return TDBLogonFactory::NewLogon(dbType);
}

std::unique_ptr<TLogonOption> TDBObjectFactory::NewLogonOption(const std::string& dbType) {
  return TDBLogonFactory::NewLogonOption(dbType);
}

std::unique_ptr<TTableCreator, void (*)(TTableCreator*)>
TDBObjectFactory::NewTableCreator(const std::string& dbType) {
  TMakers& m = Makers();
  // If either maker is unset, the result holds no creator.
  if (!m.NewTableCreator || !m.FreeTableCreator) return {nullptr, &NoCreator};
  // The lambda captures nothing, so it converts to the plain function pointer. It looks up
  // FreeTableCreator when the creator is freed, not when it is made.
  return {m.NewTableCreator(dbType), [](TTableCreator* p) { Makers().FreeTableCreator(p); }};
}
