/*
 * Forwards field names, sample reading and the load type to the table structure given by
 * SetTableStruct. Until a structure is set, each of these calls throws an exception.
 */
#include "session/DBWriter.h"

#include "platform/rtl/Exception.h"

TTableStruct& TDBWriter::Struct() {
  if (!TableStruct) throw Exception("TDBWriter: no table structure set");
  return *TableStruct;
}

const std::vector<std::string>& TDBWriter::GetFieldNames() {
  return Struct().FieldNames;
}
bool TDBWriter::NeedReadSourceSample() {
  return Struct().HasAutoDetectType();
}
void TDBWriter::ReadSourceSample(const TSampleRows& SampleRows) {
  // Warnings left over from earlier are drained first, so only those raised by this sample reach
  // the log.
  Struct().DateFormatParser->TakeWarnings();
  Struct().ReadSourceSample(SampleRows);
  for (const auto& W : Struct().DateFormatParser->TakeWarnings())
    Warn("Warning: " + W);
}
TLoadType TDBWriter::GetLoadType() {
  return Struct().Load();
}

void TDBWriter::UseFirstColumns(const std::vector<std::string>& SourceNames) {
  // Without a structure, or while a load is open, the columns stay as they are.
  if (!TableStruct || IsOpen()) return;
  TableStruct->UseFirstColumns(SourceNames.size());
  const std::string Note = TableStruct->FirstColumnsNote(SourceNames);
  if (!Note.empty()) Warn(Note);
}
