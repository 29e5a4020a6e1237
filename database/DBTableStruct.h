#pragma once
// A table structure filled from an existing database table: its columns, their database types
// and field types, read without fetching a row. Generated columns are set apart: the load never
// writes them.
#include "session/TableStruct.h"

class TDBObjectFactory;

class TDBTableStruct : public TTableStruct {
public:
  TDBObjectFactory* DBObjectFactory = nullptr; // not owned

  // Keeps the factory and takes its database type (and so its date-format parser).
  void SetDBObjectFactory(TDBObjectFactory* Factory);
  // Reads the columns of the table named by SchemaName and TableName.
  void FillStruct();
  void FetchFieldNamesAndTypes(const std::string& Sql);
};
