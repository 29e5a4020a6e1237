#pragma once
// The CREATE TABLE and CREATE INDEX script of a table description, the checks and the cleaning
// of table, column and index names for one database kind, and the data types offered for new
// columns. TTableCreator holds the rules common to every kind; a subclass supplies the dialect.
// Every name is quoted as an identifier and every default value written as a string literal
// unless it is a plain number or Boolean, so that no text of the description can change the
// statements.
#include "database/DBHelper.h"
#include "database/FieldInfo.h"
#include "database/SqlExecutor.h"
#include "database/TableInfo.h"

#include <memory>
#include <string>
#include <vector>

class TTableCreator {
public:
  TTableCreator() = default;
  virtual ~TTableCreator() = default;
  TTableCreator(const TTableCreator&) = delete;
  TTableCreator& operator=(const TTableCreator&) = delete;

  std::string CreateTableSql;
  std::vector<std::string> IndexSqls;
  std::vector<std::string> RemovedChars;
  std::vector<std::string> ForbiddenChars;
  std::vector<std::string> ReplacedChars;
  std::vector<std::string> ReplacedWideChars;
  TTableInfo* TableInfo = nullptr; // not owned
  TFieldInfo FieldInfo;
  TSqlExecutor* SqlExecutor = nullptr; // not owned
  std::unique_ptr<TDBHelper> DBHelper;
  std::vector<std::string> ColumnNames;
  std::string DefaultDataType;
  std::vector<std::string> DataTypes;
  std::vector<std::string> FieldTypeModes;
  std::vector<std::string> NonKeyTypes;

  virtual void BeforeExecute() {}
  virtual void AfterExecute() {}
  virtual void GetQualifiedTableName(std::string& text);
  virtual void FormatDataType(const std::string& type, std::string& text) { text = type; }
  virtual void GetDefaultClause(std::string& text) = 0;
  virtual void GetAutoIncrementClause(std::string& text) = 0;
  virtual void AddAutoIncrementClause(const std::string& column, std::string& text);
  virtual void GetTableOptions(std::string& text) { text.clear(); }
  virtual bool IndexNameScopedToTable() { return true; }
  virtual void SetSqlExecutor(TSqlExecutor* executor) { SqlExecutor = executor; }
  // Limits count characters, not bytes.
  virtual int GetMaxTableNameLength() { return 255; }
  virtual int GetMaxFieldNameLength() { return 255; }
  virtual void NormalizeName(const std::string& name, std::string& text) { text = name; }
  virtual bool SupportsAutoIncrement() { return false; }
  virtual bool SupportsDefaultValue() { return true; }
  virtual bool SupportsNotNull() { return true; }
  virtual bool SupportsIndexes() { return true; }

  void SetTableInfo(TTableInfo* info) { TableInfo = info; }
  void BuildCreateScript(TTableInfo& info);
  void GetScript(std::string& text) const;
  std::string GetScript() const;
  bool Execute(const std::string& script);

  void CheckTableName(const std::string& name, std::string& message);
  void CheckFieldName(const std::string& name, std::string& message);
  void CheckIndexName(const std::string& name, std::string& message);
  void NormalizeTableName(const std::string& name, std::string& text);
  void NormalizeFieldName(const std::string& name, std::string& text);
  std::string NormalizeTableName(const std::string& name);
  std::string NormalizeFieldName(const std::string& name);

protected:
  // The constructor of a dialect calls this once its own tables can be asked for.
  void Init();
  virtual void CreateDBHelper() = 0;
  virtual void FillDataTypes() = 0;
  virtual void FillNonKeyTypes() = 0;

  void BuildCreateTableSql();
  void BuildCreateIndexSql();
  // The first count characters of a UTF-8 text.
  static std::string CutChars(const std::string& text, int count);
  static int CharCount(const std::string& text);

private:
  void MarkNotNull(TTableInfo& info);
  void CheckName(const std::string& name, int limit, const char* what, std::string& message);
  std::string ApplyPathRule(const std::string& name) const;
};

// The MySQL dialect; new tables use the four-byte utf8mb4 character set.
class TMysqlTableCreator : public TTableCreator {
public:
  TMysqlTableCreator();
  void GetDefaultClause(std::string& text) override;
  void GetAutoIncrementClause(std::string& text) override { text = " AUTO_INCREMENT"; }
  void GetTableOptions(std::string& text) override;
  int GetMaxTableNameLength() override { return 64; }
  int GetMaxFieldNameLength() override { return 64; }
  // Lower case; characters outside the Basic Multilingual Plane (emoji), which MySQL does not
  // accept in names, become "_".
  void NormalizeName(const std::string& name, std::string& text) override;
  bool SupportsAutoIncrement() override { return true; }

protected:
  void CreateDBHelper() override;
  void FillDataTypes() override;
  void FillNonKeyTypes() override;
};
