#pragma once
// One column taken out of a table description while a script is built.
#include <string>

class TFieldInfo {
public:
  std::string Name;
  std::string DataType;
  bool NotNull = false;
  bool PrimaryKey = false;
  bool AutoIncrement = false;
  std::string Default; // trimmed
};
