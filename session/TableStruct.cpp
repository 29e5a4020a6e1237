/*
 * Describes a transfer's columns and decides their date formats, numeric columns and field types
 * from sample rows. The sampling calls read FieldNames against the width of the first sample row
 * and raise when a named field lies past it. They fill DateFormats, NumberFields, FieldTypes and
 * the position vectors that run parallel to FieldNames. The date format parser belongs to DBType
 * and is rebuilt only when that changes. For a database target, UseFirstColumns and
 * FirstColumnsNote pair source columns with the table's columns by position.
 */
#include "session/TableStruct.h"

#include <algorithm>
#include <cstddef>

#include "core/DBNaming.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "session/SampleColumnTests.h"

using platform::rtl::LowerCase;
using platform::rtl::SameText;
using platform::rtl::UpperCase;

namespace {

// Indexed by the numeric value of TFieldType; FieldTypeName returns an empty string for a value
// past the end.
const char* const FieldTypeNames[] = {
    "ftUnknown",    "ftString",     "ftSmallint",      "ftInteger",     "ftWord",      "ftBoolean",
    "ftFloat",      "ftCurrency",   "ftBCD",           "ftDate",        "ftTime",      "ftDateTime",
    "ftBytes",      "ftVarBytes",   "ftAutoInc",       "ftBlob",        "ftMemo",      "ftGraphic",
    "ftFmtMemo",    "ftParadoxOle", "ftDBaseOle",      "ftTypedBinary", "ftCursor",    "ftFixedChar",
    "ftWideString", "ftLargeint",   "ftADT",           "ftArray",       "ftReference", "ftDataSet",
    "ftOraBlob",    "ftOraClob",    "ftVariant",       "ftInterface",   "ftIDispatch", "ftGuid",
    "ftTimeStamp",  "ftFMTBcd",     "ftFixedWideChar", "ftWideMemo"};

// The date format value that asks for detection; compared in any letter case.
const std::string AutoDetect = "auto detect";

// The first position whose name matches in any letter case, -1 when none does.
int PositionOf(const std::vector<std::string>& Names, const std::string& Name) {
  for (size_t I = 0; I < Names.size(); ++I)
    if (SameText(Names[I], Name)) return static_cast<int>(I);
  return -1;
}

// Example: C 3, Operation Op, Name x, Index 4 give a first line ending in not > 3, then a line
// naming TTableStruct.Op, x, index 4 and 3 - 1.
std::string ColumnCountText(int C, const std::string& Operation, const std::string& Name, int Index) {
  return "Column Count should not > " + std::to_string(C) + "\r\n" + " TTableStruct." + Operation +
         ", FieldName: " + Name + " FieldIndex: " + std::to_string(Index) + " > " +
         " Source Column Count: " + std::to_string(C) + " - 1";
}

} // namespace

std::string FieldTypeName(TFieldType Type) {
  auto I = static_cast<size_t>(Type);
  if (I < sizeof(FieldTypeNames) / sizeof(FieldTypeNames[0])) return FieldTypeNames[I];
  return "";
}

// The parser starts for an empty database type until SetDBType names one.
TTableStruct::TTableStruct() : DateFormatParser(NewDateFormatParser("")) {}

// DBType and the date format parser survive Clear; the load type goes back to Replace.
void TTableStruct::Clear() {
  SchemaName.clear();
  TableName.clear();
  UpdateKey.clear();
  LoadType = LoadTypeName(TLoadType::Replace);
  DateFormats.Clear();
  NullIfs.Clear();
  NumberFields.clear();
  AllFieldNames.clear();
  GeneratedFieldNames.clear();
  AutoIncrementFieldNames.clear();
  ColumnTypes.Clear();
  FieldTypes.clear();
  PositionFieldTypes.clear();
  PositionDecimals.clear();
  FieldNames.clear();
}

void TTableStruct::SetDBType(const std::string& Name) {
  if (Name == DBType) return;
  DBType = Name;
  DateFormatParser = NewDateFormatParser(Name);
}

std::string TTableStruct::FirstColumnsNote(const std::vector<std::string>& SourceNames) const {
  // A source wider than the table fails on its own, saying so.
  if (AllFieldNames.empty() || SourceNames.size() > AllFieldNames.size()) return "";
  auto AutoIncrement = [&](const std::string& Name) {
    for (const auto& A : AutoIncrementFieldNames)
      if (platform::rtl::SameText(A, Name)) return true;
    return false;
  };
  bool IntoAutoIncrement = false;
  std::string Pairs;
  for (size_t I = 0; I < FieldNames.size() && I < SourceNames.size(); ++I) {
    const bool Auto = AutoIncrement(FieldNames[I]);
    IntoAutoIncrement = IntoAutoIncrement || Auto;
    const std::string Source =
        SourceNames[I].empty() ? "column " + std::to_string(I + 1) : "\"" + SourceNames[I] + "\"";
    // Example: table id (AUTO_INCREMENT), name, city, and sources "a" and an unnamed one after
    // UseFirstColumns(2) give "a" -> id (AUTO_INCREMENT), column 2 -> name.
    Pairs += (I ? ", " : "") + Source + " -> " + FieldNames[I] + (Auto ? " (AUTO_INCREMENT)" : "");
  }
  std::string Left;
  for (size_t I = FieldNames.size(); I < AllFieldNames.size(); ++I)
    Left += (Left.empty() ? "" : ", ") + AllFieldNames[I];
  if (!IntoAutoIncrement && Left.empty()) return "";
  std::string Text =
      "Warning: without DestFields the file's columns fill the table's columns in table order: " + Pairs;
  if (!Left.empty())
    Text += "; " + Left + (FieldNames.size() + 1 == AllFieldNames.size() ? " gets" : " get") +
            " no value from the file (the table's default)";
  return Text + ". Name the table's columns in DestFields to fill them by name.";
}

std::string TTableStruct::FirstGeneratedField() const {
  // The order of FieldNames decides which match is returned.
  for (const auto& N : FieldNames)
    for (const auto& G : GeneratedFieldNames)
      if (platform::rtl::SameText(N, G)) return N;
  return "";
}

platform::rtl::StringList TTableStruct::GetFieldTypeList() const {
  platform::rtl::StringList List;
  for (const auto& Name : FieldNames) {
    // A case-sensitive map lookup, unlike the name matching elsewhere in this file.
    auto It = FieldTypes.find(Name);
    List.Add(Name + "=" + (It == FieldTypes.end() ? std::string() : FieldTypeName(It->second)));
  }
  return List;
}

bool TTableStruct::IsDateTimeField(const std::string& Name) const {
  auto It = FieldTypes.find(Name);
  if (It == FieldTypes.end()) throw EListError("Field type not found: " + Name);
  return IsDateTimeFieldType(It->second);
}

bool TTableStruct::HasAutoDetectType() const {
  for (size_t I = 0; I < DateFormats.Count(); ++I)
    if (SameText(DateFormats.ValueFromIndex(I), AutoDetect)) return true;
  return false;
}

// A column counts as a date column when the generic detection names a real date format: not
// undetectable, not an Excel serial number, and not one of the digit-only formats that plain
// numbers also match.
bool TTableStruct::DetectDateColumn(const TSampleRows& SampleRows, int Column, std::string& DBFormat,
                                    bool* HasTime) {
  const std::string Name =
      static_cast<size_t>(Column) < FieldNames.size() ? FieldNames[Column] : std::string();
  // First only asked (without the name, which makes no warnings): an amount column is no date
  // column, and samples of it that fit no date format are nothing to warn about.
  std::string F = DateFormatParser->DetectColumnFormat(SampleRows, Column);
  std::string Up = UpperCase(F);
  if (Up == "CANNOT DETECT" || Up.find("EXCEL") != std::string::npos || F == "yyyymm" || F == "yymmdd")
    return false;
  // A date column: detected again with its name, for the warnings about its samples.
  F = DateFormatParser->DetectColumnFormat(SampleRows, Column, Name);
  // DBFormat changes only for a date column; on false it keeps what the caller gave.
  DBFormat = DateFormatParser->TranslateFormat(F);
  if (HasTime) {
    // The generic formats write a time with hours, minutes, seconds or fractions.
    const std::string Lower = LowerCase(F);
    *HasTime = false;
    // Example: a format hh:mi:ss contains hh, so HasTime is true; dd.mm.yyyy contains no listed
    // part, so it is false.
    for (const char* Part : {"hh", "mi", "nn", "ss", "ff"})
      *HasTime = *HasTime || Lower.find(Part) != std::string::npos;
  }
  return true;
}

void TTableStruct::ReadSourceSample(const TSampleRows& SampleRows) {
  if (SampleRows.empty() || DateFormats.Empty()) return;
  // The width of the first sample row stands for every row.
  int C = static_cast<int>(SampleRows.front().size());
  for (size_t E = 0; E < DateFormats.Count(); ++E) {
    if (!SameText(DateFormats.ValueFromIndex(E), AutoDetect)) continue;
    std::string Name = DateFormats.Names(E);
    int I = PositionOf(FieldNames, Name);
    // A named column missing from the fields, or past that width, raises instead of being skipped.
    if (I < 0)
      throw Exception("TTableStruct.ReadSourceSample, FieldName: " + Name + " is not a field of the table");
    if (I > C - 1)
      throw Exception("TTableStruct.ReadSourceSample, FieldName: " + Name + " FieldIndex: " +
                      std::to_string(I) + " > " + " Source Column Count: " + std::to_string(C) + " - 1");
    // The column's NULLIF text is stored as NULL: like the NULL markers, it tells nothing of how
    // the dates are written.
    const std::string NullIf = NullIfs.Values(Name);
    if (NullIf.empty()) {
      DateFormats.SetValueFromIndex(E, DateFormatParser->DetectColumnDBFormat(SampleRows, I, Name));
      continue;
    }
    // A copy, so the caller's rows keep their cells. Example: NULLIF N/A empties each N/A cell of
    // that column, in any letter case, before detection.
    TSampleRows Dates = SampleRows;
    for (TSampleRow& Row : Dates)
      if (static_cast<size_t>(I) < Row.size() && SameText(Row[static_cast<size_t>(I)], NullIf))
        Row[static_cast<size_t>(I)].clear();
    DateFormats.SetValueFromIndex(E, DateFormatParser->DetectColumnDBFormat(Dates, I, Name));
  }
}

void TTableStruct::ReadSourceSampleForToFile(const TSampleRows& SampleRows) {
  if (SampleRows.empty()) return;
  // Every date format and numeric column is decided again from this sample alone.
  DateFormats.Clear();
  NumberFields.clear();
  int C = static_cast<int>(SampleRows.front().size());
  for (const auto& N : FieldNames) {
    int I = PositionOf(FieldNames, N);
    if (I > C - 1) throw Exception(ColumnCountText(C, "ReadSourceSampleForToFile", N, I));
    std::string Format;
    // Date is tested first, so a column that reads as dates is never also listed as numeric.
    if (DetectDateColumn(SampleRows, I, Format))
      DateFormats.SetValue(N, Format);
    else if (SampleColumnIsNumber(SampleRows, I))
      NumberFields.push_back(N);
  }
}

void TTableStruct::ReadSourceSampleForFieldTypes(const TSampleRows& SampleRows,
                                                 const TSampleDecimals& Decimals) {
  FieldTypes.clear();
  // Every position starts as ftString without decimals: an empty sample leaves all text, with both
  // vectors already as long as FieldNames.
  PositionFieldTypes.assign(FieldNames.size(), ftString);
  PositionDecimals.assign(FieldNames.size(), TDecimalSize{});
  for (const auto& N : FieldNames)
    FieldTypes[N] = ftString;
  if (SampleRows.empty()) return;
  int C = static_cast<int>(SampleRows.front().size());
  for (size_t Pos = 0; Pos < FieldNames.size(); ++Pos) {
    const std::string& N = FieldNames[Pos];
    int J = static_cast<int>(Pos);
    if (J > C - 1) throw Exception(ColumnCountText(C, "ReadSourceSampleForFieldTypes", N, J));
    std::string Format;
    bool HasTime = true;
    TFieldType& T = PositionFieldTypes[Pos];
    // The first test that holds wins, in the order long text, date, fixed decimals, integer,
    // 64-bit integer, float; a column passing none stays ftString.
    if (SampleColumnHasLongText(SampleRows, J))
      T = ftMemo;
    else if (DetectDateColumn(SampleRows, J, Format, &HasTime))
      // Dates without a time keep their meaning as dates.
      T = Format.find("ff") != std::string::npos ? ftTimeStamp : HasTime ? ftDateTime : ftDate;
    // Amounts shown with fixed decimals keep them exactly, as the sheet shows them.
    else if (SampleColumnFixedDecimals(SampleRows, Decimals, J, PositionDecimals[Pos].Precision,
                                       PositionDecimals[Pos].Scale))
      T = ftBCD;
    else if (SampleColumnIsInteger(SampleRows, J))
      T = ftInteger;
    else if (SampleColumnIsInt64(SampleRows, J))
      T = ftLargeint;
    else if (SampleColumnIsFloat(SampleRows, J))
      T = ftFloat;
    // A repeated name keeps the type of its last position here, while PositionFieldTypes keeps
    // each position's own.
    FieldTypes[N] = T;
  }
}

void TTableStruct::UseFirstColumns(size_t Count) {
  if (AllFieldNames.empty()) return;
  // Example: with three table columns, Count 2 keeps the first two and Count 5 keeps all three.
  const size_t N = std::min(Count, AllFieldNames.size());
  FieldNames.assign(AllFieldNames.begin(), AllFieldNames.begin() + static_cast<std::ptrdiff_t>(N));
  // The position vectors are only shortened here, never lengthened.
  if (PositionFieldTypes.size() > N) PositionFieldTypes.resize(N);
  if (PositionDecimals.size() > N) PositionDecimals.resize(N);
}
