#pragma once
// The columns of one transfer as the conversion sees them: names, a field type and a date
// format per name, NULLIF values, the numeric columns, and for a database target the schema,
// table, load type and update key. The sampling operations decide date formats and field types
// from the first rows of the source.
#include "platform/db/FieldType.h"
#include "platform/rtl/NameValueList.h"
#include "platform/rtl/StringList.h"
#include "session/IDateFormatParser.h"
#include "session/LoadType.h"
#include "session/SampleRows.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TTableStruct {
public:
  TTableStruct();
  TTableStruct(const TTableStruct&) = delete;
  TTableStruct& operator=(const TTableStruct&) = delete;

  std::string DBType;
  TNameValueList DateFormats; // name=date format; "auto detect" asks for detection
  TNameValueList NullIfs;     // name=NULLIF value
  std::vector<std::string> NumberFields;
  std::vector<std::string> AllFieldNames; // kept for the database target
  // The table's generated columns, which the server computes: they are never written, take no
  // place in AllFieldNames, and a mapping that names one is refused.
  std::vector<std::string> GeneratedFieldNames;
  // The table's AUTO_INCREMENT columns, which number new rows when they are given no value.
  std::vector<std::string> AutoIncrementFieldNames;
  TNameValueList ColumnTypes; // name=database column type, kept for the database target
  std::map<std::string, TFieldType> FieldTypes;
  // The field type of every field by its position, parallel to FieldNames after
  // ReadSourceSampleForFieldTypes: a header that repeats a name has one entry in FieldTypes but
  // two columns, each with its own type.
  std::vector<TFieldType> PositionFieldTypes;
  // Beside PositionFieldTypes: the exact decimal type of an ftBCD column (its numbers are shown
  // with fixed decimals); Precision 0 for any other column.
  struct TDecimalSize {
    int Precision = 0;
    int Scale = 0;
  };
  std::vector<TDecimalSize> PositionDecimals;
  std::vector<std::string> FieldNames;
  std::unique_ptr<IDateFormatParser> DateFormatParser;
  std::string SchemaName;
  std::string TableName;
  std::string LoadType; // its name, as the session keeps it
  std::string UpdateKey;

  TLoadType Load() const { return LoadTypeOrAppend(LoadType); }

  void Clear();
  void SetDBType(const std::string& Name);
  void SetFieldNames(const std::vector<std::string>& Names) { FieldNames = Names; }
  // The table's columns in order, as many as a source without its own mapping fills (all of
  // them when it fills more): the others take no part in the statements, so the server gives
  // them their defaults. Nothing changes without the table's columns.
  void UseFirstColumns(size_t Count);
  // After UseFirstColumns with the source's column names: a warning that says which source column
  // went to which table column when that order is unlikely to be meant (a source column into an
  // AUTO_INCREMENT column, or table columns left without a value); empty otherwise.
  std::string FirstColumnsNote(const std::vector<std::string>& SourceNames) const;
  // The first of FieldNames that is a generated column of the table (any letter case), or empty.
  std::string FirstGeneratedField() const;
  // One "name=type name" line per field name ("name=" when the type is unknown).
  platform::rtl::StringList GetFieldTypeList() const;
  // Raises when Name has no field type.
  bool IsDateTimeField(const std::string& Name) const;
  bool HasAutoDetectType() const;

  // Detects the database date format of every "auto detect" column.
  void ReadSourceSample(const TSampleRows& SampleRows);
  // Date formats and numeric columns for a file destination.
  void ReadSourceSampleForToFile(const TSampleRows& SampleRows);
  // A field type for every column, for a table destination made from a file source. Decimals
  // (parallel to SampleRows, may be empty) tells the columns of numbers shown with fixed
  // decimals, which become exact decimals.
  void ReadSourceSampleForFieldTypes(const TSampleRows& SampleRows, const TSampleDecimals& Decimals = {});

private:
  // HasTime, when given, tells whether the detected format writes a time of day.
  bool DetectDateColumn(const TSampleRows& SampleRows, int Column, std::string& DBFormat,
                        bool* HasTime = nullptr);
};

// "ftString" for ftString and so on.
std::string FieldTypeName(TFieldType Type);
