#pragma once
// The two user settings of section [DBImport] of config.ini that steer an import: the column
// type of text columns in proposed new tables, and the decimal separator of the source data.
// One set per process, loaded at start-up.
#include <string>

class TDBImportSettings {
public:
  static std::string& DefaultFieldType();
  static char& DecimalSeparator();
  static void Load();
  static void Save();
};
