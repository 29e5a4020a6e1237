/*
 * Describes a writer by its class name and its destination description.
 */
#include "session/DataWriter.h"

#include "session/ClassName.h"

std::string TDataWriter::GetDescription() {
  return "DataWriter class " + ClassNameOf(*this) + "\r\n Desc: " + GetDestDesc();
}
