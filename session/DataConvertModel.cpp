/*
 * Describes a model by its runtime class name.
 */
#include "session/DataConvertModel.h"

#include "session/ClassName.h"

std::string TDataConvertModel::GetDescription() {
  return "DataConvertModel class " + ClassNameOf(*this);
}
