#pragma once
// Names of database kinds, groups of data-access field types, "no value" markers and SQL
// parameter names for columns.
#include "platform/db/FieldType.h"

#include <string>
#include <string_view>
#include <vector>

// Short alias to code ("My" -> "Mysql", "Ora" -> "Oracle", "PG" -> "Postgres", "Sql" ->
// "MsSql", "Mdb" -> "Access"); any other text unchanged. Exact, case-sensitive.
std::string ExpandDBTypeAlias(std::string_view s);
// Code to display name ("Mysql" -> "MySQL", "Postgres" -> "PostgreSQL", "MsSql" -> "SQL Server",
// "Sqlite" -> "SQLite", "Dbf" -> "DBF"; "Oracle" and "Access" stay); any other text unchanged.
std::string DBTypeCodeToName(std::string_view s);
// Display name (or any text naming a kind) to code, by the first of: contains "postgres",
// "sql server", "mysql", "sqlite", "dbf" (letter case ignored); any other text unchanged.
std::string DBTypeNameToCode(std::string_view s);

bool IsBlobFieldType(TFieldType t);
bool IsClobFieldType(TFieldType t);
bool IsLobFieldType(TFieldType t);
bool IsDateTimeFieldType(TFieldType t);   // date, time, date-time and time stamp
bool IsDateOrTimeFieldType(TFieldType t); // date, time and date-time
bool IsNumericFieldType(TFieldType t);
bool IsStringFieldType(TFieldType t);

// True when TypeText contains "varchar" and both "(" and ")".
bool IsSizedVarcharType(std::string_view typeText);
// True for exactly "null" or "(null)".
bool IsNullText(std::string_view s);
// True for "", "-", "--", and "N/A" or "NA" in any letter case: no value in a numeric column.
bool IsEmptyValueMarker(std::string_view s);
// The same test for date and time columns.
bool IsEmptyDateValueMarker(std::string_view s);
// The zero dates that stand for no date: "1899-12-31" and "1900-01-01" (alone or with a midnight
// time), "0000-00-00 00:00:00.0", "00-00-0000" and "0/0/0 0:0:0.0".
bool IsZeroDateText(std::string_view s);
// Every text, blanks trimmed, that a date or time column stores as NULL (its NULLIF text aside):
// IsEmptyDateValueMarker, "null" and "(null)" in any letter case, and IsZeroDateText. None of
// them tells how the column's dates are written.
bool IsDateNullMarker(std::string_view s);

// An SQL parameter name for a column: characters that a parameter name cannot hold become "_",
// line breaks go, only the text before a "/" counts, then "p_" + at most 28 characters (cut at
// a UTF-8 character boundary) + "_0". Different columns may give the same name.
std::string MakeParamName(std::string_view columnName);
// Parameter names for the columns of one statement, all distinct (ignoring letter case): each
// column keeps MakeParamName's form unless an earlier column already has it; then the final
// "_0" becomes "_1", "_2", ... (the first number not yet used), still at most 30 characters.
std::vector<std::string> MakeParamNames(const std::vector<std::string>& columnNames);
