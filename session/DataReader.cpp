/*
 * Default description and opening for readers: OpenFirst ignores N and opens the whole source.
 */
#include "session/DataReader.h"

#include "session/ClassName.h"

std::string TDataReader::GetPositionText() {
  return " Row " + std::to_string(RowIndex);
}

std::string TDataReader::GetDescription() {
  return "DataReader class " + ClassNameOf(*this) + "\r\n Desc: " + GetSourceDesc();
}

void TDataReader::OpenFirst(int /*N*/) {
  Open();
}
