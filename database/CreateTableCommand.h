#pragma once
// Making a new table through the create-table dialog: the command that fills and runs the
// dialog, and its two entry points, the Set Target page of the import wizard (a table modelled
// on the session's source) and the database object tree (an empty table).
#include "database/CreateTableForm.h"
#include "database/TableCreateHelper.h"
#include "database/TableCreator.h"
#include "platform/rtl/NameValueList.h"

#include <memory>
#include <string>

class TDBDictionary;
class TDBObjectFactory;
class TSourceOptions;
class TSqlExecutor;

class TCreateTableCommand {
public:
  // Makes the dialog through the registered maker (raises in a run without windows).
  TCreateTableCommand();

  TNameValueList Columns;                // name = type, as proposed to the dialog
  TTableCreateHelper* Helper = nullptr;  // not owned
  TTableCreator* TableCreator = nullptr; // not owned
  std::unique_ptr<TCreateTableForm> Dialog;
  TDBDictionary* Dictionary = nullptr; // not owned

  void SetDictionary(TDBDictionary* dictionary) { Dictionary = dictionary; }
  void SetHelper(TTableCreateHelper* helper) { Helper = helper; }
  void SetTableCreator(TTableCreator* creator);
  // Shows the helper's columns (or an empty table); true when the table was created.
  bool Execute();
  // Shows a table description to start from; true when the table was created.
  bool ExecuteWithTableInfo(const TTableInfo& info);
  std::string GetTableName() const { return Dialog->GetTableName(); }
};

// The objects a creation needs, from one database side's factory.
struct TCreateTableParts {
  std::string DBType;
  std::unique_ptr<TCreateTableCommand> Command;
  TSqlExecutor* SqlExecutor = nullptr; // the factory's
  std::unique_ptr<TTableCreator> TableCreator;
  std::unique_ptr<TTableCreateHelper> Helper;

  void Build(TDBObjectFactory& factory);
};

// The Set Target page's "Create New Table": the columns of the session's source proposed for a
// table of the application's target side.
class TDestTableCreator {
public:
  // Builds command, helper and creator from the target side's factory.
  TDestTableCreator();

  std::string DBType;
  std::string Schema;                      // set by the page
  TSourceOptions* SourceOptions = nullptr; // not owned
  std::unique_ptr<TCreateTableCommand> Command;
  TSqlExecutor* SqlExecutor = nullptr;
  std::unique_ptr<TTableCreator> TableCreator;
  std::unique_ptr<TTableCreateHelper> Helper;

  void SetSourceOptions(TSourceOptions* options) { SourceOptions = options; }
  bool Execute();
  std::string GetTableName() const { return Command->GetTableName(); }
};

// The object tree's "Create Table": an empty table of the factory's database.
class TNewTableCreator {
public:
  TDBObjectFactory* Factory = nullptr; // set by the caller
  std::string TableName;               // the dialog's table name after Execute

  bool Execute();
};
