#pragma once
// A statement with named parameters (":" + name) on a connection. Open reads a result set row by
// row; ExecSQL runs a statement once; Execute(n) runs it for the first n elements of every
// parameter's value array in one call.
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Param.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TUniQuery {
public:
  explicit TUniQuery(TUniConnection* connection = nullptr) : FConnection(connection) {}
  virtual ~TUniQuery();
  TUniQuery(const TUniQuery&) = delete;
  TUniQuery& operator=(const TUniQuery&) = delete;

  TUniConnection* Connection() const { return FConnection; }
  void SetConnection(TUniConnection* connection);

  const std::string& SQL() const { return FSQL; }
  // Sets the text and rebuilds the parameter list; values of parameters that keep their name stay.
  void SetSQL(const std::string& sql);

  TParams& Params() { return FParams; }
  TParam& ParamByName(const std::string& name) { return FParams.ParamByName(name); }

  // Read rows as they arrive instead of fetching the whole result first. While such a result is
  // open the connection cannot run other statements.
  bool UniDirectional = false;

  void Open();
  void Close();
  bool Active() const { return FCursor != nullptr; }
  bool Eof() const { return FEof; }
  void Next();

  size_t FieldCount() const { return FFields.size(); }
  TField& Fields(size_t i) { return FFields.at(i); }
  TField* FindField(const std::string& name);
  TField& FieldByName(const std::string& name); // raises EDatabaseError when absent
  // Rows of the open result when known (-1 when reading row by row).
  int64_t RecordCount() const;

  void ExecSQL();
  void Execute(size_t iters);
  int64_t RowsAffected() const { return FRowsAffected; }

private:
  platform::db::Statement& PreparedStatement();
  platform::db::ArgColumns Arguments(size_t rows);
  void LoadRow();

  TUniConnection* FConnection = nullptr;
  std::string FSQL;
  platform::db::ParsedSql FParsed;
  bool FParsedFor = false;
  TParams FParams;
  std::unique_ptr<platform::db::Statement> FStatement;
  uint64_t FStatementGeneration = 0;
  std::unique_ptr<platform::db::Cursor> FCursor;
  std::vector<TField> FFields;
  std::vector<platform::db::Cell> FRow;
  bool FEof = true;
  int64_t FRowsAffected = -1;
};
