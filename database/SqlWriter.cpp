#include "database/SqlWriter.h"

#include "platform/rtl/StrUtils.h"

TSqlWriter::TSqlWriter() : SqlCreator(std::make_unique<TSqlCreator>()) {}

TSqlWriter::~TSqlWriter() = default;

void TSqlWriter::SetTableStruct(TTableStruct& Struct) {
  SqlCreator->SetTableStruct(&Struct);
  TFlatFileWriter::SetTableStruct(Struct);
}

void TSqlWriter::InitBySourceTableStruct(TTableStruct& Source) {
  TFlatFileWriter::InitBySourceTableStruct(Source);
  SqlCreator->SetNumericColumnsFromTypes(Source.FieldTypes);
}

void TSqlWriter::ReadSourceSample(const TSampleRows& SampleRows) {
  SqlCreator->ReadSourceSample(SampleRows);
}

void TSqlWriter::BeforeWork() {
  OpenFile();
  if (platform::rtl::LowerCase(TableStruct ? TableStruct->LoadType : "") == "replace")
    WriteText(SqlCreator->BuildDeleteSql() + ";\r\n");
  StatementTemplate = SqlCreator->BuildSqlTemplate();
  StatementTemplate.Begin();
}

void TSqlWriter::BeginRow() {
  StatementTemplate.Begin();
}

void TSqlWriter::SetValue(int I, const std::string& Value) {
  StatementTemplate.Set(I, Value);
}

void TSqlWriter::Write() {
  WriteText(StatementTemplate.Render() + ";\r\n");
}
