#pragma once
// The user's column type for the text columns of new tables: config.ini [DBImport]
// DefaultFieldType, '' when unset or when the file does not exist.
#include <string>

std::string ImportDefaultFieldType();
