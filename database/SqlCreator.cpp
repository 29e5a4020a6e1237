#include "database/SqlCreator.h"

#include "core/DBNaming.h"
#include "core/Log.h"
#include "core/StrHelpers.h"
#include "database/DBObjectFactory.h"
#include "database/DataStructUtil.h"
#include "database/StructDateFormatParser.h"
#include "platform/db/Value.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

#include <unordered_set>

using platform::rtl::LowerCase;
using platform::rtl::ReplaceAll;
using platform::rtl::Trim;
using platform::rtl::UpperCase;

namespace {

// Marks of value slots while a template statement is built: they cannot occur in names (checked)
// and the dialect's builders pass them through like any value expression.
const char SlotOpen = '\x01';
const char SlotClose = '\x02';

const char* const CRLF = "\r\n";

std::string FixQuotedAmpersand(const std::string& S) {
  return S.find("'&") == std::string::npos ? S : ReplaceAll(S, "'&", "&");
}

void CheckName(const std::string& Name) {
  if (Name.find(SlotOpen) != std::string::npos || Name.find(SlotClose) != std::string::npos)
    throw Exception("Invalid character in name: " + Name);
}

} // namespace

// --- date-format parser -----------------------------------------------------------------------
// The structure's own parser when it is one of the database kinds' parsers, else one made here for
// the structure's kind.

TDateFormatParser& TSqlCreator::DateParser() {
  TTableStruct& S = Struct();
  if (auto* P = dynamic_cast<TStructDateFormatParser*>(S.DateFormatParser.get())) return *P->Parser;
  if (!OwnDateParser || OwnDateParserKind != S.DBType) {
    OwnDateParser = NewKindDateFormatParser(S.DBType);
    OwnDateParserKind = S.DBType;
  }
  return *OwnDateParser;
}

// --- TSqlTemplate ----------------------------------------------------------------------------------

void TSqlTemplate::Begin() {
  Filled = Unset;
}

void TSqlTemplate::Set(int Column, const std::string& Value) {
  if (Column < 0 || Column >= static_cast<int>(Filled.size()))
    throw EListError("List index out of bounds (" + std::to_string(Column) + ")");
  bool Whole = false;
  std::string L = Creator->ValueLiteral(Column, Value, Whole);
  const auto& C = Creator->Columns[static_cast<size_t>(Column)];
  Filled[static_cast<size_t>(Column)] = Whole ? L : C.ExprHead + L + C.ExprTail;
}

std::string TSqlTemplate::Render() const {
  size_t N = 0;
  for (const auto& S : Segments)
    N += S.Column < 0 ? S.Text.size() : Filled[static_cast<size_t>(S.Column)].size();
  std::string R;
  R.reserve(N);
  for (const auto& S : Segments)
    R += S.Column < 0 ? S.Text : Filled[static_cast<size_t>(S.Column)];
  return R;
}

// --- TSqlCreator -----------------------------------------------------------------------------------

TSqlCreator::TSqlCreator() = default;
TSqlCreator::~TSqlCreator() = default;

TTableStruct& TSqlCreator::Struct() const {
  if (!TableStruct) throw Exception("TSqlCreator: no table structure set");
  return *TableStruct;
}

void TSqlCreator::SetTableStruct(TTableStruct* Value) {
  TableStruct = Value;
  DBHelper = TDBObjectFactory::NewDBHelper(Value ? Value->DBType : std::string());
}

void TSqlCreator::Prepare() {
  TTableStruct& S = Struct();
  if (!DBHelper) DBHelper = TDBObjectFactory::NewDBHelper(S.DBType);
  DateParser().ClearFormatCaches();
  // Parameter names: a name already taken (ignoring case) gets a counted suffix.
  ParamNames.clear();
  std::unordered_set<std::string> Taken;
  for (const auto& N : S.FieldNames) {
    CheckName(N);
    std::string P = MakeParamName(N);
    while (Taken.count(LowerCase(P)))
      P = MakeUniqueName(P, 30, 4);
    Taken.insert(LowerCase(P));
    ParamNames.push_back(P);
  }
  ClassifyColumns();
  NumberKinds.assign(S.FieldNames.size(), nfUndefined);
  // Per-column facts, looked up once here instead of per value.
  Columns.assign(S.FieldNames.size(), TColumn{});
  for (size_t I = 0; I < S.FieldNames.size(); ++I) {
    TColumn& C = Columns[I];
    C.Name = S.FieldNames[I];
    C.Type = GetColumnFieldType(static_cast<int>(I));
    C.IsDate = DateColumns.count(C.Name) > 0;
    int NI = S.NullIfs.IndexOfName(C.Name);
    if (NI >= 0) {
      C.HasNullIf = true;
      C.NullIfUpper = UpperCase(S.NullIfs.ValueFromIndex(NI));
    }
    C.DateFormat = S.DateFormats.Values(C.Name);
  }
  // Value expressions.
  ValueExprs.clear();
  for (size_t I = 0; I < S.FieldNames.size(); ++I) {
    const std::string& N = S.FieldNames[I];
    const std::string& P = ParamNames[I];
    const std::string T = S.ColumnTypes.Values(N);
    std::string Plain = T.empty() ? ":" + P : DBHelper->GetParamExpr(P, T);
    std::string E;
    if (LobColumns.count(N))
      E = T.empty() ? ":" + P : DBHelper->GetParamExprAlt(P, T);
    else if (DateColumns.count(N))
      E = DateExpr(static_cast<int>(I), P, Plain);
    else
      E = Plain;
    ValueExprs.push_back(E);
    const std::string Ph = ":" + P;
    size_t At = E.find(Ph);
    TColumn& C = Columns[I];
    if (At == std::string::npos) {
      C.ExprHead = E;
      C.ExprTail.clear();
    } else {
      C.ExprHead = E.substr(0, At);
      C.ExprTail = E.substr(At + Ph.size());
    }
  }
}

std::string TSqlCreator::DateExpr(int Column, const std::string& Param, const std::string& Plain) {
  TTableStruct& S = Struct();
  if (!DBHelper->HasStringToDateFunction()) return Plain;
  const std::string& N = S.FieldNames[static_cast<size_t>(Column)];
  TFieldType Type = ftDateTime;
  if (!S.FieldTypes.empty()) {
    auto It = S.FieldTypes.find(N);
    Type = It == S.FieldTypes.end() ? ftUnknown : It->second;
  }
  std::string F = DateParser().GetDBFormat(S.DateFormats.Values(N), Type);
  std::string T = LowerCase(Trim(F));
  if (T.empty() || T == "auto detect") return Plain;
  size_t At = F.find("ParamName");
  if (At != std::string::npos) return F.substr(0, At) + ":" + Param + F.substr(At + 9);
  // The format reaches the statement as a string literal: escape it like any value.
  return DBHelper->GetStringToDateFunction(Type) + "(:" + Param + ",'" + DBHelper->EscapeString(F) + "')";
}

void TSqlCreator::ClassifyColumns() {
  TTableStruct& S = Struct();
  DateColumns.clear();
  NumericColumns.clear();
  LobColumns.clear();
  HasBlobColumn = false;
  if (!S.FieldTypes.empty()) {
    for (const auto& N : S.FieldNames) {
      auto It = S.FieldTypes.find(N);
      TFieldType T = It == S.FieldTypes.end() ? ftUnknown : It->second;
      if (IsDateTimeFieldType(T))
        DateColumns.insert(N);
      else if (IsNumericFieldType(T))
        NumericColumns.insert(N);
      else if (IsLobFieldType(T)) {
        LobColumns.insert(N);
        if (IsBlobFieldType(T)) HasBlobColumn = true;
      }
    }
  } else {
    for (size_t I = 0; I < S.DateFormats.Count(); ++I)
      DateColumns.insert(S.DateFormats.Names(I));
    if (!NumericColumnsFromTypes.empty())
      NumericColumns = NumericColumnsFromTypes;
    else
      NumericColumns.insert(S.NumberFields.begin(), S.NumberFields.end());
  }
}

std::string TSqlCreator::InsertText(const std::vector<std::string>& Exprs) {
  TTableStruct& S = Struct();
  std::string Cols, Vals;
  for (size_t I = 0; I < S.FieldNames.size(); ++I) {
    if (I) Cols += ',';
    Cols += QuoteColumn(S.FieldNames[I]);
  }
  for (size_t I = 0; I < Exprs.size(); ++I) {
    if (I) Vals += ',';
    Vals += Exprs[I];
  }
  return "insert into " + GetQualifiedTableName() + " (" + Cols + ") " + CRLF + "  values (" + Vals + ") ";
}

int TSqlCreator::UpdateKeyColumn() const {
  const TTableStruct& S = Struct();
  const std::string K = UpperCase(S.UpdateKey);
  for (size_t I = 0; I < S.FieldNames.size(); ++I)
    if (UpperCase(S.FieldNames[I]) == K) return static_cast<int>(I);
  return -1;
}

std::string TSqlCreator::UpdateText(const std::vector<std::string>& Exprs) {
  TTableStruct& S = Struct();
  int K = UpdateKeyColumn();
  // Without a key column every row would update the whole table.
  if (K < 0)
    throw Exception("Update key '" + S.UpdateKey + "' is not among the columns of " +
                    GetQualifiedTableName());
  std::string Set, Where;
  for (size_t I = 0; I < S.FieldNames.size() && I < Exprs.size(); ++I) {
    if (static_cast<int>(I) == K) {
      Where = "where " + QuoteColumn(S.FieldNames[I]) + "=" + Exprs[I] + " ";
      continue;
    }
    if (!Set.empty()) Set += ',';
    Set += QuoteColumn(S.FieldNames[I]) + "=" + Exprs[I];
  }
  return "update " + GetQualifiedTableName() + " set " + Set + CRLF + Where;
}

std::string TSqlCreator::UpsertText(const std::vector<std::string>& Exprs) {
  TTableStruct& S = Struct();
  int K = UpdateKeyColumn();
  // The dialect matches the key by its exact name; give it the column's own spelling.
  std::string Key = K < 0 ? S.UpdateKey : S.FieldNames[static_cast<size_t>(K)];
  return DBHelper->GetUpsertSql(S.SchemaName, S.TableName, Key, S.FieldNames, Exprs);
}

std::string TSqlCreator::BuildSql() {
  Prepare();
  const std::string L = LowerCase(Struct().LoadType);
  if (L == "update") return BuildUpdateSql();
  if (L == "upsert") return BuildUpsertSql();
  return BuildInsertSql();
}

std::string TSqlCreator::BuildInsertSql() {
  return InsertText(ValueExprs);
}

std::string TSqlCreator::BuildParamInsertSql() {
  Prepare();
  if (Struct().DBType == "SQL Server") {
    std::vector<std::string> Names;
    for (const auto& N : Struct().FieldNames)
      Names.push_back(":" + N);
    return InsertText(Names);
  }
  return InsertText(ValueExprs);
}

std::string TSqlCreator::BuildUpdateSql() {
  return UpdateText(ValueExprs);
}

std::string TSqlCreator::BuildUpsertSql() {
  return UpsertText(ValueExprs);
}

std::string TSqlCreator::BuildTruncateSql() {
  return "truncate table " + GetQualifiedTableName();
}

std::string TSqlCreator::BuildDeleteSql() {
  return "delete from " + GetQualifiedTableName();
}

std::vector<std::string> TSqlCreator::SlotMarks() const {
  std::vector<std::string> Marks;
  for (size_t I = 0; I < Columns.size(); ++I)
    Marks.push_back(std::string(1, SlotOpen) + std::to_string(I) + SlotClose);
  return Marks;
}

TSqlTemplate TSqlCreator::SplitTemplate(const std::string& Marked) {
  TSqlTemplate T;
  T.Creator = this;
  size_t P = 0;
  while (P < Marked.size()) {
    size_t O = Marked.find(SlotOpen, P);
    if (O == std::string::npos) {
      T.Segments.push_back({Marked.substr(P), -1});
      break;
    }
    if (O > P) T.Segments.push_back({Marked.substr(P, O - P), -1});
    size_t C = Marked.find(SlotClose, O);
    T.Segments.push_back({std::string(), std::stoi(Marked.substr(O + 1, C - O - 1))});
    P = C + 1;
  }
  T.Unset = ValueExprs;
  T.Filled = ValueExprs;
  return T;
}

TSqlTemplate TSqlCreator::BuildSqlTemplate() {
  Prepare();
  const std::string L = LowerCase(Struct().LoadType);
  if (L == "update") return SplitTemplate(UpdateText(SlotMarks()));
  if (L == "upsert") return SplitTemplate(UpsertText(SlotMarks()));
  return SplitTemplate(InsertText(SlotMarks()));
}

TSqlTemplate TSqlCreator::BuildInsertTemplate() {
  return SplitTemplate(InsertText(SlotMarks()));
}

TSqlTemplate TSqlCreator::BuildUpdateTemplate() {
  return SplitTemplate(UpdateText(SlotMarks()));
}

std::string TSqlCreator::GetQualifiedTableName() {
  TTableStruct& S = Struct();
  CheckName(S.SchemaName);
  CheckName(S.TableName);
  return DBHelper->GetQualifiedName(S.SchemaName, S.TableName);
}

std::string TSqlCreator::QuoteColumn(const std::string& Name) {
  return DBHelper->QuoteName(Name);
}

std::string TSqlCreator::GetParamName(int Column) const {
  return ParamNames.at(static_cast<size_t>(Column));
}

TFieldType TSqlCreator::GetColumnFieldType(int Column) const {
  const TTableStruct& S = Struct();
  auto It = S.FieldTypes.find(S.FieldNames.at(static_cast<size_t>(Column)));
  return It == S.FieldTypes.end() ? ftUnknown : It->second;
}

std::string TSqlCreator::GetColumnDBType(int Column) const {
  const TTableStruct& S = Struct();
  return S.ColumnTypes.Values(S.FieldNames.at(static_cast<size_t>(Column)));
}

bool TSqlCreator::IsNullIfValue(const std::string& Name, const std::string& Value) const {
  const TTableStruct& S = Struct();
  int I = S.NullIfs.IndexOfName(Name);
  return I >= 0 && UpperCase(S.NullIfs.ValueFromIndex(I)) == UpperCase(Value);
}

bool TSqlCreator::IsNullIfValueAt(int Column, const std::string& Value) const {
  const TColumn& C = Columns[static_cast<size_t>(Column)];
  return C.HasNullIf && C.NullIfUpper.size() == Value.size() && C.NullIfUpper == UpperCase(Value);
}

bool TSqlCreator::IsZeroDateOrNull(const std::string& V) {
  return V.empty() || V == "-" || V == "--" || V == "null" ||
         (V.size() == 3 && platform::rtl::SameText(V, "N/A")) || V == "1899-12-31" ||
         V == "1899-12-31 00:00:00" || V == "1900-01-01" || V == "1900-01-01 00:00:00" ||
         V == "0000-00-00 00:00:00.0" || V == "00-00-0000" || V == "0/0/0 0:0:0.0";
}

std::string TSqlCreator::ConvertDateValue(const std::string& Name, const std::string& Value) {
  return DateParser().PrepareValue(Value, Struct().DateFormats.Values(Name));
}

std::string TSqlCreator::ConvertDateValueAt(int Column, const std::string& Value) {
  return DateParser().PrepareValue(Value, Columns[static_cast<size_t>(Column)].DateFormat);
}

double TSqlCreator::ParseDateValue(int Column, const std::string& Value) {
  TTableStruct& S = Struct();
  const std::string& N = S.FieldNames.at(static_cast<size_t>(Column));
  std::string F = S.DateFormats.Values(N);
  if (F.empty()) {
    F = DateParser().DetectFormat(Value);
    S.DateFormats.SetValue(N, F);
    if (static_cast<size_t>(Column) < Columns.size()) Columns[static_cast<size_t>(Column)].DateFormat = F;
  }
  return DateParser().StrToDateTimeByFormat(Value, F);
}

std::string TSqlCreator::ParseNumber(int Column, const std::string& Value, const std::string& Target) {
  if (static_cast<size_t>(Column) >= NumberKinds.size())
    NumberKinds.resize(static_cast<size_t>(Column) + 1, nfUndefined);
  TNumberFormat& K = NumberKinds[static_cast<size_t>(Column)];
  if (K == nfUndefined) {
    K = NumberParser.DetectKind(Value);
    TLog::GetGlobalLogger()->Debug("In TSqlCreator.ParseNumber, " +
                                   Struct().FieldNames.at(static_cast<size_t>(Column)) + " => " +
                                   NumberFormatName(K));
  }
  return NumberParser.FormatNumber(Value, K, Target);
}

void TSqlCreator::ClearDateFormats() {
  Struct().DateFormats.Clear();
  for (auto& C : Columns)
    C.DateFormat.clear();
}

void TSqlCreator::SetNumericColumnsFromTypes(const std::map<std::string, TFieldType>& Types) {
  NumericColumnsFromTypes.clear();
  for (const auto& [Name, Type] : Types)
    if (!Name.empty() && IsNumericFieldType(Type)) NumericColumnsFromTypes.insert(Name);
}

void TSqlCreator::ReadSourceSample(const TSampleRows& SampleRows) {
  TTableStruct& S = Struct();
  S.ReadSourceSampleForToFile(SampleRows);
  DateColumns.clear();
  for (size_t I = 0; I < S.DateFormats.Count(); ++I)
    DateColumns.insert(S.DateFormats.Names(I));
}

std::string TSqlCreator::ValueLiteral(int Column, const std::string& Value, bool& WholeExpr) {
  WholeExpr = false;
  const TColumn& C = Columns.at(static_cast<size_t>(Column));
  const std::string V = IsNullIfValueAt(Column, Value) ? std::string("null") : Value;
  if (C.IsDate) {
    // Converted first, escaped after: the conversion never sees (or cuts) an escape sequence.
    std::string Clean = ReplaceLineBreaks(FixQuotedAmpersand(V));
    std::string S = LowerCase(Trim(Clean));
    if (IsZeroDateOrNull(S)) {
      WholeExpr = true;
      return "null";
    }
    std::string Now = LowerCase(DBHelper->GetCurrentTimeFunction());
    if (!Now.empty() && S == Now) {
      WholeExpr = true;
      return S;
    }
    return "'" + DBHelper->EscapeString(ConvertDateValueAt(Column, Clean)) + "'";
  }
  if (C.Type == ftBoolean) {
    if (Value.empty()) return "null";
    std::string N = ParseNumber(Column, Value, "SQL");
    if (LowerCase(Struct().DBType).find("postgres") != std::string::npos) {
      bool B = false;
      if (!platform::rtl::TryStrToBool(N, B)) throw EConvertError("'" + N + "' is not a valid boolean value");
      return B ? "True" : "False";
    }
    return std::to_string(platform::rtl::StrToInt(N));
  }
  if (NumericColumns.count(C.Name)) {
    std::string W = ReplaceLineBreaks(FixQuotedAmpersand(V));
    std::string S = LowerCase(Trim(W));
    if (S.find('(') != std::string::npos) W = StrBetween(S, "(", ")");
    if (S == "null" || S == "n/a" || S == "na" || S == "nan" || S == "-" || S == "--" || S.empty())
      return "null";
    std::string N = ParseNumber(Column, W, "SQL");
    // Written unquoted, so it must be a number and nothing else.
    if (!IsPlainNumberLiteral(N))
      throw EConvertError("'" + Value + "' is not a number (column " + C.Name + ")");
    return N;
  }
  if (V != "null") return "'" + DBHelper->EscapeString(FixQuotedAmpersand(V)) + "'";
  return "null";
}
