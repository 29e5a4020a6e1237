#pragma once
// What the load-option dialog ("Options") reads and stores: the column types offered for new
// tables of the target database with the default one, and the decimal separator of the source
// data (config.ini [DBImport]).
#include <string>
#include <vector>

struct TLoadOptions {
  std::vector<std::string> FieldTypes; // the table creator's column data types
  std::string DefaultFieldType;        // the creator's default type; empty when not in FieldTypes
  std::string DecimalSeparator;        // the current separator, one character

  // The values for a database kind; no types for a kind without a table creator.
  static TLoadOptions Read(const std::string& DBType);
  // Keeps FieldType as the default field type and the first character of SeparatorText as the
  // decimal separator (an empty text keeps the current one), and saves both to config.ini.
  static void Save(const std::string& FieldType, const std::string& SeparatorText);
};
