#pragma once
// The user settings of section [DBImport] of config.ini that steer an import: the column
// type of text columns in proposed new tables, the decimal separator of the source data, and the
// connections a load may use.
// One set per process, loaded at start-up.
#include <string>

class TDBImportSettings {
public:
  static std::string& DefaultFieldType();
  static char& DecimalSeparator();
  // "LoadConnections": connections an update or upsert may run its batches on side by side
  // (default 4; 1 runs them one after the other).
  static int& LoadConnections();
  static void Load();
  static void Save();
};
