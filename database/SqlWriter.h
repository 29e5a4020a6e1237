#pragma once
// Writes the rows of a table destination as a SQL script instead of loading them: for each row
// the statement of the load type with the row's values as SQL literals ("delete from" first for
// Replace). Statements end with ";" and CR LF. The file is written in the chosen encoding with
// its byte-order mark; an existing file of the same name is kept as name + ".bak".
#include "database/SqlCreator.h"
#include "session/DataWriter.h"

#include <cstdio>
#include <memory>
#include <string>

class TSqlWriter : public TDataWriter {
public:
  TSqlWriter();
  ~TSqlWriter() override;

  std::string FileName;
  // "ANSI", "UTF-8", "UTF-8 + BOM", "Unicode" (UTF-16 LE) or "Unicode Big Endian".
  std::string Encoding;
  std::vector<std::string> FieldNames;
  TSqlTemplate StatementTemplate;
  std::unique_ptr<TSqlCreator> SqlCreator;

  void SetTableStruct(TTableStruct* Value);
  const std::vector<std::string>& GetFieldNames() override { return FieldNames; }
  bool NeedInitBySourceTableStruct() override { return true; }
  void InitBySourceTableStruct(TTableStruct& Source) override;
  bool NeedReadSourceSample() override { return true; }
  void ReadSourceSample(const TSampleRows& SampleRows) override;
  void BeforeWork() override;
  void AfterWork() override;
  void BeginRow() override;
  void SetValue(int I, const std::string& Value) override;
  void Write() override;
  std::string GetDestDesc() override { return "To SQL File: " + FileName; }

private:
  void WriteText(const std::string& Text);
  void CloseFile();
  std::FILE* File = nullptr;
  TTableStruct* Struct = nullptr;
};
