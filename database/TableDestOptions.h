#pragma once
// The target of an import into a database table: schema, table, load type, update key, whether
// the rows go to the database or to a SQL script, and the column map (one destination field per
// selected source column, with its date format and NULLIF value). At run time it reads the
// table's columns and prepares the database writer or the SQL-file writer.
#include "database/DBTableStruct.h"
#include "database/DestSchemaOptions.h"
#include "database/DestTableOptions.h"
#include "database/SqlWriter.h"
#include "database/TableDateFormatMatcher.h"
#include "database/UniDBWriter.h"
#include "session/DestOptions.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTableDestOptions : public TDestOptions {
public:
  // Makes the database writer of the target side, bound to its connection. The application
  // installs the destination convert-object factory's maker; without one the writer for the
  // destination database object factory's connection is made here.
  using TDBWriterMaker = std::function<std::unique_ptr<TUniDBWriter>()>;
  static void SetDBWriterMaker(TDBWriterMaker Maker);

  // The schema starts as the target database's default schema; the structure reads its tables
  // through DestDBObjectFactory.
  TTableDestOptions();
  ~TTableDestOptions() override;

  std::unique_ptr<TDestSchemaOptions> SchemaOptions;
  std::unique_ptr<TDestTableOptions> TableOptions;
  std::unique_ptr<TDBTableStruct> TableStruct;
  std::unique_ptr<TUniDBWriter> DBWriter;
  std::unique_ptr<TSqlWriter> SqlWriter;

  const std::string& DestSchema() const { return SchemaOptions->DestSchema; }
  const std::string& DestTable() const { return TableOptions->DestTable; }
  // The table the rows go to (the schema may be empty: the connected database).
  void SetTargetTable(const std::string& schema, const std::string& table) {
    SchemaOptions->DestSchema = schema;
    TableOptions->DestTable = table;
  }
  // How the rows go: the load type as a page or a session names it (kept by its name), and the
  // update key.
  void SetLoad(const std::string& loadType, const std::string& updateKey) {
    TableOptions->LoadType = TDestTableOptions::LoadTypeOf(loadType);
    TableOptions->UpdateKey = updateKey;
  }
  // Where the rows go: the database table or a SQL file, with the file and its encoding.
  void SetSaveTo(const std::string& saveTo, const std::string& sqlFile, const std::string& encoding) {
    TableOptions->SaveTo = saveTo;
    TableOptions->SaveToSqlFile = sqlFile;
    TableOptions->SqlToSqlEncoding = encoding;
  }
  const std::string& LoadType() const { return TableOptions->LoadType; }
  const std::string& UpdateKey() const { return TableOptions->UpdateKey; }
  const std::string& SaveTo() const { return TableOptions->SaveTo; }
  const std::string& SaveToSqlFile() const { return TableOptions->SaveToSqlFile; }
  const std::string& SqlToSqlEncoding() const { return TableOptions->SqlToSqlEncoding; }
  bool IsSqlFile() const { return SaveTo() == "SQL File"; }

  // Keys of the schema and table options, then "DestFields": per destination field
  // "name*database type*date format*NULLIF", joined by "|".
  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  // "DestFields" (older sessions: "Fields") adds to the fields already held; an entry of fewer
  // than three parts raises "TTableDestOptions.LoadFromFile, Parse Fields Error.".
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;
  // Reads the chosen table's columns into TableStruct (nothing when no table is named; a table
  // without schema is looked up in the connected database) and gives it the load settings and
  // the mapped fields. A page calls it when the table, its settings or its map changed.
  void ReloadTableStruct();
  // After the options were read from a session: ReloadTableStruct.
  void AfterLoad() override { ReloadTableStruct(); }
  std::string GetDescription() override;
  // The structure's field names, as read from the table.
  std::vector<std::string> NewFieldList() override { return TableStruct->FieldNames; }
  void CreateDataWriter() override;
  void FreeDataWriter() override;
  // The SQL-file writer when the rows go to a SQL script, else the database writer. A SQL
  // script without a file name raises instead of loading the database.
  void PrepareDataWriter() override;
  bool NeedConvertData() override { return true; }
  // The SQL file, or "DB: <connection>, Table: [schema.]table".
  std::string GetTargetDesc() override;
  std::string GetTargetName() override;
  void InitItemInfos() override { AddAllFieldsAutoDetect(); }
  std::string GetOutputFileName() override { return IsSqlFile() ? SaveToSqlFile() : std::string(); }

  // One destination field per table column, each with the date format "auto detect".
  void AddAllFieldsAutoDetect();
  // The "DestFields" text.
  std::string GetFieldsText() const;

private:
  std::unique_ptr<TTableDateFormatMatcher> Matcher;
};

// Registers the table destination ("Table") with the family's session object factory.
void RegisterTableDestOptions();
