#pragma once
// For one database kind, the maker and holder of the objects through which the rest of the
// program reaches that database: the logon (which owns the connection), the dictionary and the
// SQL executor. The class functions make those objects, and the connection and SQL dialect, for
// any kind name (compared exactly); the caller owns what they return.
//
// The table creator reaches this factory through TDBObjectFactory::Makers until it is built.
#include "core/LogonOption.h"
#include "database/DBDictionary.h"
#include "database/DBHelper.h"
#include "database/SqlExecutor.h"

#include <functional>
#include <memory>
#include <string>

class TUniConnection;
class TDBLogon;
class TTableCreator;

class TDBObjectFactory {
public:
  explicit TDBObjectFactory(const std::string& dbType);
  virtual ~TDBObjectFactory();
  TDBObjectFactory(const TDBObjectFactory&) = delete;
  TDBObjectFactory& operator=(const TDBObjectFactory&) = delete;

  virtual std::string GetDBType() const { return DBType; }
  virtual TDBDictionary* GetDictionary() const { return Dictionary.get(); }
  virtual TDBLogon* GetLogon() const { return Logon.get(); }
  virtual TSqlExecutor* GetSqlExecutor() const { return SqlExecutor.get(); }
  // The logon's connection.
  TUniConnection* GetConnection() const;

  static std::unique_ptr<TUniConnection> NewConnection(const std::string& dbType);
  static std::unique_ptr<TDBHelper> NewDBHelper(const std::string& dbType);
  static std::unique_ptr<TDBDictionary> NewDictionary(TUniConnection* connection);
  static std::unique_ptr<TSqlExecutor> NewSqlExecutor(TUniConnection* connection);
  static std::unique_ptr<TDBLogon> NewLogon(const std::string& dbType);
  // None for kinds without stored logon options.
  static std::unique_ptr<TLogonOption> NewLogonOption(const std::string& dbType);
  static std::unique_ptr<TTableCreator, void (*)(TTableCreator*)> NewTableCreator(const std::string& dbType);

  struct TMakers {
    std::function<TTableCreator*(const std::string& dbType)> NewTableCreator;
    std::function<void(TTableCreator*)> FreeTableCreator;
  };
  static TMakers& Makers();

  std::string DBType;
  // Freed in this order by the destructor: SQL executor, dictionary, logon (and connection).
  std::unique_ptr<TDBLogon> Logon;
  std::unique_ptr<TDBDictionary> Dictionary;
  std::unique_ptr<TSqlExecutor> SqlExecutor;
};

// The application's factories of the source side (none for a spreadsheet source) and of the
// target side; set when the application object is created, not owned here.
extern TDBObjectFactory* SourceDBObjectFactory;
extern TDBObjectFactory* DestDBObjectFactory;
