/*
 * Turns a table structure into load statements and into the literal or parameter texts of their
 * values. Prepare must run first: it names the parameters, sorts the columns into date, numeric
 * and large-object classes, and caches per-column facts and value expressions that every builder,
 * template and value conversion reads. Statements come either as text with parameters or as a
 * TSqlTemplate split at slot marks, so that each row only fills in literals and renders. Number
 * texts pass through ParseNumber and WholeNumberInto, which count rounded values for a report, and
 * MySQL targets get UTC forms of TIMESTAMP values.
 */
#include "database/SqlCreator.h"

#include "core/DBNaming.h"
#include "core/Log.h"
#include "core/StrHelpers.h"
#include "database/DBObjectFactory.h"
#include "database/DataStructUtil.h"
#include "database/MysqlDBHelper.h"
#include "database/StructDateFormatParser.h"
#include "platform/db/DataSetUtils.h"
#include "platform/db/Value.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "session/DataWriter.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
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

// Schema, table and column names are all checked here, because a slot mark inside a name would
// split a template at the wrong place.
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
  // A structure parser that wraps a database kind's parser is used directly. Otherwise a parser
  // for the structure's kind is made once and made again only when the kind changes, so its format
  // caches survive between calls.
  if (auto* P = dynamic_cast<TStructDateFormatParser*>(S.DateFormatParser.get())) return *P->Parser;
  if (!OwnDateParser || OwnDateParserKind != S.DBType) {
    OwnDateParser = NewKindDateFormatParser(S.DBType);
    OwnDateParserKind = S.DBType;
  }
  return *OwnDateParser;
}

// --- TSqlTemplate ----------------------------------------------------------------------------------

void TSqlTemplate::Begin() {
  // Every slot goes back to its unfilled expression, the column's parameter expression, and the
  // null and UTC marks are cleared. Begin must run before the values of each row are set.
  Filled = Unset;
  Nulls.assign(Filled.size(), 0);
  Utc.assign(Filled.size(), 0);
}

bool TSqlTemplate::InUtc() const {
  // The whole row renders in UTC as soon as any one column's value was marked as taken in UTC.
  for (char U : Utc)
    if (U) return true;
  return false;
}

bool TSqlTemplate::IsNullAt(int Column) const {
  // A column outside the marks counts as not null.
  return Column >= 0 && static_cast<size_t>(Column) < Nulls.size() && Nulls[static_cast<size_t>(Column)];
}

void TSqlTemplate::Set(int Column, const std::string& Value) {
  if (Column < 0 || Column >= static_cast<int>(Filled.size()))
    throw EListError("List index out of bounds (" + std::to_string(Column) + ")");
  bool Whole = false, InUtc = false;
  const std::string L = Creator->ValueLiteral(Column, Value, Whole, &InUtc);
  // SetLiteral clears the column's UTC mark, so the mark that ValueLiteral reported must be
  // written after it.
  SetLiteral(Column, L, Whole);
  Utc[static_cast<size_t>(Column)] = InUtc;
}

void TSqlTemplate::SetHeld(int Column, const std::string& Shown, const TCellValue& Held) {
  if (Column < 0 || Column >= static_cast<int>(Filled.size()))
    throw EListError("List index out of bounds (" + std::to_string(Column) + ")");
  bool Whole = false;
  // The value is already held as a number or a date, so no UTC mark is set and the one SetLiteral
  // cleared stays cleared.
  const std::string L = Creator->HeldLiteral(Column, Shown, Held, Whole);
  SetLiteral(Column, L, Whole);
}

void TSqlTemplate::SetLiteral(int Column, const std::string& Literal, bool WholeExpr) {
  if (Column < 0 || Column >= static_cast<int>(Filled.size()))
    throw EListError("List index out of bounds (" + std::to_string(Column) + ")");
  const auto& C = Creator->Columns[static_cast<size_t>(Column)];
  if (static_cast<size_t>(Column) < Nulls.size()) Nulls[static_cast<size_t>(Column)] = Literal == "null";
  if (static_cast<size_t>(Column) < Utc.size()) Utc[static_cast<size_t>(Column)] = 0;
  // A whole expression replaces the slot as it is; any other literal is wrapped in the column's
  // head and tail, the text around the parameter in its value expression. Example: with the
  // expression to_date(:P,'YYYY') the literal '2020' becomes to_date('2020','YYYY'). Only a
  // literal of exactly "null" marks the column null.
  Filled[static_cast<size_t>(Column)] = WholeExpr ? Literal : C.ExprHead + Literal + C.ExprTail;
}

std::string TSqlTemplate::Render() const {
  const bool InUtc = this->InUtc();
  std::vector<std::string> Moved; // in a row that runs in UTC: the TIMESTAMP values taken there
  // When the row runs in UTC, each TIMESTAMP column whose value is neither null nor already in UTC
  // is wrapped by UtcOf, so all instants of the row are given in UTC alike. All other columns
  // render as they were filled.
  if (InUtc) {
    Moved.resize(Filled.size());
    for (size_t I = 0; I < Filled.size() && I < Creator->Columns.size(); ++I)
      if (Creator->Columns[I].Instant && !Utc[I] && !Nulls[I]) Moved[I] = Creator->UtcOf(Filled[I]);
  }
  auto Slot = [&](int Column) -> const std::string& {
    const size_t I = static_cast<size_t>(Column);
    return InUtc && !Moved[I].empty() ? Moved[I] : Filled[I];
  };
  // The length is summed first so that the result is allocated only once.
  size_t N = 0;
  for (const auto& S : Segments)
    N += S.Column < 0 ? S.Text.size() : Slot(S.Column).size();
  std::string R;
  R.reserve(N);
  for (const auto& S : Segments)
    R += S.Column < 0 ? S.Text : Slot(S.Column);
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
  // A new structure gets the helper of its database kind at once; a null structure gets the helper
  // for an empty kind name.
  DBHelper = TDBObjectFactory::NewDBHelper(Value ? Value->DBType : std::string());
}

void TSqlCreator::Prepare() {
  TTableStruct& S = Struct();
  if (!DBHelper) DBHelper = TDBObjectFactory::NewDBHelper(S.DBType);
  DateParser().ClearFormatCaches();
  // Parameter names: a name already taken (ignoring case) gets a counted suffix.
  ParamNames.clear();
  // Names are compared in lower case, so for "Name" and "NAME" the second is given a unique
  // variant by MakeUniqueName, which is tried again until it is free.
  std::unordered_set<std::string> Taken;
  for (const auto& N : S.FieldNames) {
    CheckName(N);
    std::string P = MakeParamName(N);
    // Any byte that cannot stand in a parameter name (",", "+", "=", a tab...) would end the
    // name where the statement is parsed: the name would no longer be found.
    for (char& Ch : P)
      if (!(std::isalnum(static_cast<unsigned char>(Ch)) || Ch == '_' ||
            static_cast<unsigned char>(Ch) >= 0x80))
        Ch = '_';
    while (Taken.count(LowerCase(P)))
      P = MakeUniqueName(P, 30, 4);
    Taken.insert(LowerCase(P));
    ParamNames.push_back(P);
  }
  // ClassifyColumns must run before the column facts below, which read DateColumns. NumberKinds
  // then starts undefined, so the first value after each Prepare decides a column's notation anew.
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
    // A TIMESTAMP holds an instant; the field type of a DATETIME with a fraction is the same.
    C.Instant = LowerCase(Trim(S.ColumnTypes.Values(C.Name))).rfind("timestamp", 0) == 0;
    // Integer field types mark the column as whole, and ValueLiteral rounds its numbers through
    // WholeNumberInto.
    C.Whole = C.Type == ftSmallint || C.Type == ftInteger || C.Type == ftWord || C.Type == ftAutoInc ||
              C.Type == ftLargeint;
  }
  // Value expressions.
  ValueExprs.clear();
  ExprRefusal.clear();
  for (size_t I = 0; I < S.FieldNames.size(); ++I) {
    const std::string& N = S.FieldNames[I];
    const std::string& P = ParamNames[I];
    const std::string T = S.ColumnTypes.Values(N);
    // A column without a declared type takes the bare parameter; with a type, the dialect may wrap
    // the parameter in an expression.
    std::string Plain = T.empty() ? ":" + P : DBHelper->GetParamExpr(P, T);
    std::string E;
    bool UserExpr = false;
    // Large-object columns take the dialect's alternative expression and are never treated as
    // dates.
    if (LobColumns.count(N))
      E = T.empty() ? ":" + P : DBHelper->GetParamExprAlt(P, T);
    else if (DateColumns.count(N))
      E = DateExpr(static_cast<int>(I), P, Plain, UserExpr);
    else
      E = Plain;
    ValueExprs.push_back(E);
    const std::string Ph = ":" + P;
    size_t At = E.find(Ph);
    TColumn& C = Columns[I];
    C.UserExpr = UserExpr;
    // ExprRefusal names only the first column that has a user expression.
    if (UserExpr && ExprRefusal.empty())
      ExprRefusal = "read the date expression of column `" + N + "` in UTC";
    if (At == std::string::npos) {
      C.ExprHead = E;
      C.ExprTail.clear();
    } else {
      C.ExprHead = E.substr(0, At);
      C.ExprTail = E.substr(At + Ph.size());
    }
    C.DateTake = TColumn::NoDate;
    // A date column whose expression is the bare parameter takes a cell's date as it is. A MySQL
    // expression that holds the parameter gets the marked form when TakesCellDates is set. Every
    // other date column keeps NoDate and takes only texts.
    if (C.IsDate && !LobColumns.count(N)) {
      if (E == Ph)
        C.DateTake = TColumn::DateAsIs;
      else if (TakesCellDates && At != std::string::npos && dynamic_cast<TMysqlDBHelper*>(DBHelper.get())) {
        // A value that starts with the byte 1 is a cell's date as it is, the byte 2 alone is
        // null; any other text goes through the column's conversion. No date text starts with
        // either byte. Null travels as a text too: a run of rows whose first is a bound null
        // would have the server take the whole expression for null in every row.
        C.DateTake = TColumn::DateMarked;
        ValueExprs.back() =
            "if(ascii(" + Ph + ")=1,substr(" + Ph + ",2),if(ascii(" + Ph + ")=2,null," + E + "))";
      }
    }
  }
}

std::string TSqlCreator::DateExpr(int Column, const std::string& Param, const std::string& Plain,
                                  bool& UserExpr) {
  // Plain comes back when the dialect has no date function, when the format is empty, or when it
  // is "auto detect". Example: the format "str_to_date(ParamName,'%Y')" with parameter D gives
  // "str_to_date(:D,'%Y')". Otherwise the dialect's function gets the parameter and the escaped
  // format, e.g. to_date(:D,'YYYY-MM-DD').
  TTableStruct& S = Struct();
  UserExpr = false;
  if (!DBHelper->HasStringToDateFunction()) return Plain;
  const std::string& N = S.FieldNames[static_cast<size_t>(Column)];
  TFieldType Type = ftDateTime;
  // Without field types every date column is taken as ftDateTime; with them, a column missing from
  // the map counts as ftUnknown.
  if (!S.FieldTypes.empty()) {
    auto It = S.FieldTypes.find(N);
    Type = It == S.FieldTypes.end() ? ftUnknown : It->second;
  }
  std::string F = DateParser().GetDBFormat(S.DateFormats.Values(N), Type);
  std::string T = LowerCase(Trim(F));
  if (T.empty() || T == "auto detect") return Plain;
  size_t At = F.find("ParamName");
  if (At != std::string::npos) {
    UserExpr = true;
    return F.substr(0, At) + ":" + Param + F.substr(At + 9);
  }
  // The format reaches the statement as a string literal: escape it like any value.
  return DBHelper->GetStringToDateFunction(Type) + "(:" + Param + ",'" + DBHelper->EscapeString(F) + "')";
}

void TSqlCreator::ClassifyColumns() {
  // With field types, each column falls into at most one class, dates first, and only then can
  // HasBlobColumn become true. Without them, date columns come from the named date formats, and
  // numeric columns come from SetNumericColumnsFromTypes or else from the structure's number
  // fields.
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
  // Columns are quoted in structure order and values are listed in Exprs order, so Exprs needs one
  // entry per column in the same order.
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

void TSqlCreator::NoteNullKey(const std::string& Where) {
  // Only the count and the place of the first row without a key are kept.
  if (NullKeyRows++ == 0) NullKeyFirst = Where;
}

std::string TSqlCreator::NullKeyReport() {
  // Empty when every row had its key. Otherwise one warning line with the count, the key column
  // and the first place; loads that update or insert also learn that such rows are inserted again
  // on every run.
  if (NullKeyRows == 0) return "";
  TTableStruct& S = Struct();
  const int K = UpdateKeyColumn();
  const std::string Key = K < 0 ? S.UpdateKey : S.FieldNames[static_cast<size_t>(K)];
  const bool Upsert = UpdatesOrInserts(S.Load());
  std::string Text = "Warning: " + std::to_string(NullKeyRows) +
                     (NullKeyRows == 1 ? " row of the " : " rows of the ") + LoadTypeName(S.Load()) +
                     (NullKeyRows == 1 ? " has" : " have") + " no update key (NULL in " + Key + ")";
  if (!NullKeyFirst.empty()) Text += ", first at " + NullKeyFirst;
  Text += ": a row without a key matches no row of the table";
  if (Upsert) Text += " and is inserted as a new row by every run";
  return Text;
}

void TSqlCreator::RefuseGeneratedColumns(const std::string& Outcome) {
  // Throws ERunRefused naming the first generated column, if the structure has one; Outcome ends
  // the message.
  const std::string Generated = Struct().FirstGeneratedField();
  if (!Generated.empty())
    throw ERunRefused("Column " + Generated + " is a generated column of the table " +
                      GetQualifiedTableName() + ": the server computes its values, so it cannot be loaded; " +
                      Outcome);
}

// The key is matched ignoring case; -1 means it is no column.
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
  // The key column goes into the WHERE clause and every other column into SET. Example: columns
  // ID, A, B with key id give "update T set A=...,B=..." followed by a line break and "where
  // ID=... ".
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
  // Prepare runs first, so each call rebuilds names and expressions from the current structure.
  Prepare();
  switch (Struct().Load()) {
  case TLoadType::Append:
  case TLoadType::Replace:
    break;
  case TLoadType::Update:
    return BuildUpdateSql();
  case TLoadType::Upsert:
    return BuildUpsertSql();
  }
  return BuildInsertSql();
}

std::string TSqlCreator::BuildLoadSql() {
  Prepare();
  return LoadText(ValueExprs);
}

std::string TSqlCreator::LoadText(const std::vector<std::string>& Exprs) {
  TTableStruct& S = Struct();
  std::string Sql;
  switch (S.Load()) {
  case TLoadType::Append:
  case TLoadType::Replace:
    Sql = InsertText(Exprs);
    break;
  case TLoadType::Update:
    Sql = UpdateText(Exprs);
    break;
  case TLoadType::Upsert:
    Sql = UpsertText(Exprs);
    break;
  }
  // Only a MySQL target whose load updates or inserts with a known key column gets more than the
  // plain statement. With UpsertSetsInsertedValues, the update part takes values(column) for each
  // column without a user expression. The result then passes through GuardUpsertKey with the
  // quoted key.
  const int K = UpdateKeyColumn();
  const auto* My = dynamic_cast<TMysqlDBHelper*>(DBHelper.get());
  if (!UpdatesOrInserts(S.Load()) || K < 0 || !My) return Sql;
  const std::string& Key = S.FieldNames[static_cast<size_t>(K)];
  if (UpsertSetsInsertedValues) {
    // The value the insert part read, converted and checked: the same value the expression gives
    // again, without sending or converting it twice.
    std::vector<std::string> Updates = Exprs;
    for (size_t I = 0; I < Updates.size() && I < Columns.size(); ++I)
      if (!Columns[I].UserExpr) Updates[I] = "values(" + QuoteColumn(S.FieldNames[I]) + ")";
    Sql = My->GetUpsertSqlSetting(S.SchemaName, S.TableName, Key, S.FieldNames, Exprs, Updates);
  }
  return TMysqlDBHelper::GuardUpsertKey(Sql, QuoteColumn(Key));
}

std::string TSqlCreator::SessionZoneSql() {
  return "set session time_zone = " + TMysqlDBHelper::ModeFreeLiteral(DateParser().TargetZone->Name());
}

// <=> treats two nulls as equal, so a null value converts to null instead of being reported as a
// time the zone lacks.
std::string TSqlCreator::UtcOf(const std::string& X) {
  const std::string& Name = DateParser().TargetZone->Name();
  const std::string Z = TMysqlDBHelper::ModeFreeLiteral(Name);
  const std::string Utc = "convert_tz(" + X + "," + Z + ",'+00:00')";
  // CONVERT_TZ gives a time it cannot convert (skipped by the zone's clock, or of an instant
  // outside the range of a TIMESTAMP) as its own instant, or back unchanged: such a time does not
  // come back from UTC as it was, and fails its row as it would in the session's zone.
  return "if(convert_tz(" + Utc + ",'+00:00'," + Z + ")<=>" + X + "," + Utc + ",concat(" + X + "," +
         TMysqlDBHelper::ModeFreeLiteral(" is no time of the time zone of the load (" + Name +
                                         ") that a TIMESTAMP holds") +
         "))";
}

std::vector<std::string> TSqlCreator::UtcValueExprs() {
  // Only TIMESTAMP columns change. A date column whose expression holds its parameter tests the
  // byte-3 mark first; any other expression is wrapped whole.
  std::vector<std::string> Exprs = ValueExprs;
  for (size_t I = 0; I < Exprs.size() && I < Columns.size(); ++I) {
    if (!Columns[I].Instant) continue;
    const std::string Ph = ":" + ParamNames[I];
    // A value marked by the byte 3 is already the instant in UTC.
    Exprs[I] = Columns[I].IsDate && Exprs[I].find(Ph) != std::string::npos
                   ? "if(ascii(" + Ph + ")=3,substr(" + Ph + ",2)," + UtcOf(Exprs[I]) + ")"
                   : UtcOf(Exprs[I]);
  }
  return Exprs;
}

// Rows can run in UTC only when the parser has a target zone and some column's declared type
// starts with "timestamp", in any case, after trimming.
bool TSqlCreator::RowsMayRunInUtc() {
  if (!DateParser().TargetZone) return false;
  const TTableStruct& S = Struct();
  for (const auto& N : S.FieldNames)
    if (LowerCase(Trim(S.ColumnTypes.Values(N))).rfind("timestamp", 0) == 0) return true;
  return false;
}

void TSqlCreator::FindUtcRefusal(TUniConnection& Connection) {
  // UtcRefusal is cleared first, so it stays empty when rows never run in UTC; otherwise the MySQL
  // helper inspects the table on Connection.
  UtcRefusal.clear();
  if (!RowsMayRunInUtc()) return;
  const TTableStruct& S = Struct();
  UtcRefusal = TMysqlDBHelper::UtcRowRefusal(Connection, S.SchemaName, S.TableName, S.FieldNames,
                                             !ChangesOnlyRowsOfKey(S.Load()), UsesUpdateKey(S.Load()));
}

std::string TSqlCreator::BuildUtcLoadSql() {
  return LoadText(UtcValueExprs());
}

std::string TSqlCreator::BuildUtcInsertSql() {
  return InsertText(UtcValueExprs());
}

std::string TSqlCreator::BuildInsertSql() {
  return InsertText(ValueExprs);
}

std::string TSqlCreator::BuildParamInsertSql() {
  Prepare();
  // For the exact kind "SQL Server", the values are bare parameters named after the columns
  // themselves, without dialect expressions.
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
  // Each column gets one mark, its index between the two slot bytes, which stands in for the
  // column's value while a statement is built.
  std::vector<std::string> Marks;
  for (size_t I = 0; I < Columns.size(); ++I)
    Marks.push_back(std::string(1, SlotOpen) + std::to_string(I) + SlotClose);
  return Marks;
}

TSqlTemplate TSqlCreator::SplitTemplate(const std::string& Marked) {
  // Cuts the marked statement into text segments with column -1 and slots that carry the index
  // read between the marks. Example: "values (" mark 0 "," mark 1 ") " gives text, slot 0, ",",
  // slot 1, ") ". Unset and Filled both start as the value expressions, so an unfilled slot
  // renders as its parameter expression.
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
  // Like BuildSql, but each value is a slot that is filled per row.
  Prepare();
  switch (Struct().Load()) {
  case TLoadType::Append:
  case TLoadType::Replace:
    break;
  case TLoadType::Update:
    return SplitTemplate(UpdateText(SlotMarks()));
  case TLoadType::Upsert:
    return SplitTemplate(UpsertText(SlotMarks()));
  }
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
  // Schema and table are checked for slot marks before the dialect qualifies them.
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
  // Uses the uppercased null-if text cached by Prepare, and the length test spares the uppercasing
  // of most values.
  return C.HasNullIf && C.NullIfUpper.size() == Value.size() && C.NullIfUpper == UpperCase(Value);
}

bool TSqlCreator::IsZeroDateOrNull(const std::string& Value) {
  // Compared as views: every date cell passes here.
  const std::string_view V = Value;
  using namespace std::string_view_literals;
  // The caller passes lowercased text, so the exact "null" test covers any case.
  return V.empty() || V == "-"sv || V == "--"sv || V == "null"sv ||
         (V.size() == 3 && platform::rtl::SameText(V, "N/A")) || IsZeroDateText(V);
}

TCellValueUse TSqlCreator::CellValueUseAt(int Column, bool Literal) const {
  // Large objects take nothing. A date column takes dates when its value goes as a literal or when
  // its expression takes cell dates, and a numeric column other than yes/no takes numbers.
  if (Column < 0 || static_cast<size_t>(Column) >= Columns.size()) return TCellValueUse::None;
  const TColumn& C = Columns[static_cast<size_t>(Column)];
  if (LobColumns.count(C.Name)) return TCellValueUse::None;
  if (C.IsDate) return Literal || C.DateTake != TColumn::NoDate ? TCellValueUse::Dates : TCellValueUse::None;
  // Yes/no columns read the words a cell shows.
  if (NumericColumns.count(C.Name) && C.Type != ftBoolean) return TCellValueUse::Numbers;
  return TCellValueUse::None;
}

std::string TSqlCreator::HeldLiteral(int Column, const std::string& Shown, const TCellValue& Held,
                                     bool& WholeExpr) {
  // Null markers and null-if values give null before any refusal is looked at, and a held refusal
  // becomes an EConvertError. Numbers come back unquoted and wrapped in the column expression;
  // dates come back quoted and, for a date column, as the whole expression.
  const TColumn& C = Columns.at(static_cast<size_t>(Column));
  WholeExpr = C.IsDate;
  if (IsNullText(Shown) || IsNullIfValueAt(Column, Shown)) return "null";
  if (!Held.Refusal.empty()) throw EConvertError(Held.Refusal);
  std::string L;
  if (Held.IsNumber()) {
    // Written unquoted, as a number text of the column is.
    WholeExpr = false;
    CellNumberInto(Column, Held.Value, L);
    return L;
  }
  CellDateInto(Column, Held, true, L);
  return "'" + L + "'";
}

namespace {
// Whether a plain number text has a fraction: a digit other than 0 after its point (with an
// exponent, whether its double is whole).
bool HasFraction(const std::string& Number) {
  // Examples: "12.50" has a fraction, "12.00" has none, and "1.5e1" has none because 15 is whole.
  if (Number.find_first_of("eE") != std::string::npos) {
    const double D = std::strtod(Number.c_str(), nullptr);
    return std::isfinite(D) && D != std::trunc(D);
  }
  const size_t Point = Number.find('.');
  return Point != std::string::npos && Number.find_first_not_of('0', Point + 1) != std::string::npos;
}
} // namespace

void TSqlCreator::CellNumberInto(int Column, double Value, std::string& Out) {
  // The text comes from the value's own text form; it is rounded only when TakesWholeNumbersAt
  // says the column takes whole numbers.
  Out = platform::db::ValueToText(platform::db::Value::FromFloat(Value));
  if (TakesWholeNumbersAt(Column)) WholeNumberInto(Column, Out);
}

void TSqlCreator::WholeNumberInto(int Column, std::string& Number) {
  // "12" stays as it is; "12.0" and "1e+20" are whole numbers written another way.
  if (Number.find_first_of(".eE") == std::string::npos) return;
  const bool Fraction = HasFraction(Number);
  std::string Whole = FormatDisplayValue("#0", Number);
  if (Fraction && static_cast<size_t>(Column) < Columns.size()) {
    if (Roundings.size() < Columns.size()) Roundings.resize(Columns.size());
    TRounding& R = Roundings[static_cast<size_t>(Column)];
    auto First = [&] {
      const std::string Where = RowWhere ? RowWhere() : std::string();
      return (Where.empty() ? std::string() : " at " + Where) + ": " + Number + " stored as " + Whole;
    };
    if (RoundingsWaitForStore) {
      TPendingRounding P;
      P.Row = BindRow;
      P.Column = Column;
      if (R.Count == 0) P.First = First();
      PendingRoundings.push_back(std::move(P));
    } else if (R.Count++ == 0) {
      R.First = First();
    }
  }
  Number = std::move(Whole);
}

void TSqlCreator::RowBegun(int Row) {
  // Pending roundings of this row and any later row are dropped, so a row that is bound again
  // counts only once.
  BindRow = Row;
  while (!PendingRoundings.empty() && PendingRoundings.back().Row >= Row)
    PendingRoundings.pop_back();
}

void TSqlCreator::RoundingsStored(int From, int To) {
  // Rows before From were not stored and are dropped, rows from From up to To count in order, and
  // later rows wait. Example: pending rows 3, 5 and 8 with From 4 and To 8: row 3 is dropped, row
  // 5 counts, and row 8 waits.
  while (!PendingRoundings.empty() && PendingRoundings.front().Row < From)
    PendingRoundings.pop_front();
  while (!PendingRoundings.empty() && PendingRoundings.front().Row < To) {
    TPendingRounding& P = PendingRoundings.front();
    if (static_cast<size_t>(P.Column) < Roundings.size()) {
      TRounding& R = Roundings[static_cast<size_t>(P.Column)];
      if (R.Count++ == 0) R.First = std::move(P.First);
    }
    PendingRoundings.pop_front();
  }
}

std::vector<std::string> TSqlCreator::TakeRoundingReport() {
  // One line per column that had roundings. Counts and pending roundings are then cleared, so each
  // report covers the rows since the last one.
  std::vector<std::string> Lines;
  for (size_t I = 0; I < Roundings.size() && I < Columns.size(); ++I)
    if (Roundings[I].Count > 0)
      Lines.push_back("Warning: column " + Columns[I].Name + ": " + std::to_string(Roundings[I].Count) +
                      (Roundings[I].Count == 1 ? " value" : " values") + " rounded to whole numbers, first" +
                      Roundings[I].First);
  Roundings.clear();
  PendingRoundings.clear(); // their rows were not stored
  return Lines;
}

void TSqlCreator::CellDateInto(int Column, const TCellValue& Date, bool Literal, std::string& Out) const {
  const TColumn& C = Columns.at(static_cast<size_t>(Column));
  // CellDateText fails outside the years 1 to 9999. A marked date column gets the leading byte 1
  // only when the value is bound rather than written as a literal.
  if (!CellDateText(Date, C.Type == ftTime, Out))
    throw EConvertError("The date of the cell lies outside the years 1 to 9999 (column " + C.Name + ")");
  if (!Literal && C.DateTake == TColumn::DateMarked) Out.insert(Out.begin(), '\x01');
}

bool TSqlCreator::ZonedDateInto(int Column, const std::string& Value, bool Literal, std::string& Out,
                                bool* InUtc) {
  const TColumn& C = Columns.at(static_cast<size_t>(Column));
  // False means the value is not zoned and the caller converts it another way; a bound value of a
  // NoDate column never tries. When InUtc is given and NoUtcReason is empty, the parser may report
  // the value as taken in UTC. InUtc is then set, and a bound value gets the byte 3 that
  // UtcValueExprs tests for.
  if (!Literal && C.DateTake == TColumn::NoDate) return false;
  bool Utc = false;
  try {
    const std::string& Refusal = InUtc ? NoUtcReason() : std::string();
    if (!DateParser().ZonedToTarget(Value, Out, C.Instant, InUtc && Refusal.empty() ? &Utc : nullptr,
                                    Refusal))
      return false;
  } catch (const EConvertError& E) {
    throw EConvertError(std::string(E.what()) + " (column " + C.Name + ")");
  }
  if (Utc) {
    *InUtc = true;
    if (!Literal) Out.insert(Out.begin(), '\x03');
    return true;
  }
  if (!Literal && C.DateTake == TColumn::DateMarked) Out.insert(Out.begin(), '\x01');
  return true;
}

std::string TSqlCreator::ConvertDateValue(const std::string& Name, const std::string& Value) {
  // The parser keeps TargetIsInstant between calls, so it is set from this column's type before
  // each conversion.
  DateParser().TargetIsInstant =
      LowerCase(Trim(Struct().ColumnTypes.Values(Name))).rfind("timestamp", 0) == 0;
  return DateParser().PrepareValue(Value, Struct().DateFormats.Values(Name));
}

std::string TSqlCreator::ConvertDateValueAt(int Column, const std::string& Value) {
  // Same as ConvertDateValue, but it uses the column facts cached by Prepare.
  const TColumn& C = Columns[static_cast<size_t>(Column)];
  DateParser().TargetIsInstant = C.Instant;
  return DateParser().PrepareValue(Value, C.DateFormat);
}

bool TSqlCreator::KeepsDateValueAt(int Column, const std::string& Value) {
  return DateParser().KeepsValue(Value, Columns[static_cast<size_t>(Column)].DateFormat);
}

double TSqlCreator::ParseDateValue(int Column, const std::string& Value) {
  TTableStruct& S = Struct();
  const std::string& N = S.FieldNames.at(static_cast<size_t>(Column));
  std::string F = S.DateFormats.Values(N);
  // A column without a format gets one detected from this value, stored in both the structure and
  // the cached column, so later values of the column read alike.
  if (F.empty()) {
    F = DateParser().DetectFormat(Value);
    S.DateFormats.SetValue(N, F);
    if (static_cast<size_t>(Column) < Columns.size()) Columns[static_cast<size_t>(Column)].DateFormat = F;
  }
  DateParser().TargetIsInstant =
      static_cast<size_t>(Column) < Columns.size() && Columns[static_cast<size_t>(Column)].Instant;
  return DateParser().StrToDateTimeByFormat(Value, F);
}

namespace {

const char* const CurrencySymbols[] = {"US$", "$", "\xE2\x82\xAC" /* euro */, "\xC2\xA3" /* pound */,
                                       "\xC2\xA5" /* yen */};

bool StripPrefix(std::string& S, const char* P) {
  const size_t N = std::char_traits<char>::length(P);
  if (S.compare(0, N, P) != 0) return false;
  S.erase(0, N);
  return true;
}
bool StripSuffix(std::string& S, const char* P) {
  const size_t N = std::char_traits<char>::length(P);
  if (S.size() < N || S.compare(S.size() - N, N, P) != 0) return false;
  S.resize(S.size() - N);
  return true;
}
bool StripCurrency(std::string& S) {
  // Symbols are tried in table order, so "US$" is removed before "$" could leave a stray "US";
  // what is left is trimmed.
  for (const char* C : CurrencySymbols)
    if (StripPrefix(S, C) || StripSuffix(S, C)) {
      S = Trim(S);
      return true;
    }
  return false;
}

// The sign and scale a number text carries around its digits, as a spreadsheet shows them:
// accounting parentheses "(5.00)", a minus before or after a currency symbol "-$5" "$-5", a
// percent sign. Core is what is left: the digits with their separators.
struct TNumberDress {
  std::string Core;
  bool Negative = false;
  bool Percent = false;
};

TNumberDress Undress(const std::string& Value) {
  TNumberDress D;
  std::string S = Trim(Value);
  // Layers in any order, as formats write them: "$(5.00)", "(-$5)", "-$5", "$-5", "5 $", "25%".
  for (bool Changed = true; Changed && !S.empty();) {
    Changed = false;
    if (S.size() >= 2 && S.front() == '(' && S.back() == ')') {
      D.Negative = true;
      S = Trim(S.substr(1, S.size() - 2));
      Changed = true;
    } else if (S.back() == '%' && !D.Percent) {
      D.Percent = true;
      S = Trim(S.substr(0, S.size() - 1));
      Changed = true;
    } else if (StripCurrency(S)) {
      Changed = true;
    } else if (S.size() > 1 && S.front() == '-' && !(S[1] >= '0' && S[1] <= '9') && S[1] != '.' &&
               S[1] != '-' && S[1] != '+') {
      // A minus before a currency symbol or a parenthesis; "-5" itself stays as it is, and a
      // doubled sign ("--5") is no number at all.
      D.Negative = true;
      S = Trim(S.substr(1));
      Changed = true;
    }
  }
  D.Core = S;
  return D;
}

// "1,234" or "1.234": one separator before exactly three digits, read as thousands or as a
// decimal point alike; the column's notation decides such a value.
bool ThousandsAmbiguous(const std::string& S) {
  // Up to three digits after an optional minus, one ',' or '.', then exactly three digits and
  // nothing more. "1,234" and "-12.500" match; "1234.5" and "1,234,567" do not.
  size_t I = S[0] == '-' ? 1 : 0, D = I;
  while (I < S.size() && S[I] >= '0' && S[I] <= '9')
    ++I;
  if (I == D || I - D > 3 || I >= S.size() || (S[I] != ',' && S[I] != '.')) return false;
  const size_t After = S.size() - I - 1;
  if (After != 3) return false;
  for (size_t J = I + 1; J < S.size(); ++J)
    if (S[J] < '0' || S[J] > '9') return false;
  return true;
}

// The number text divided by 100, exactly: the decimal point moves two places.
std::string Percent(const std::string& N, char Sep) {
  // Examples: "25" gives "0.25", "5" gives "0.05", "1234.5" gives "12.345", and "1.5e3" gives
  // "1.5e1" by lowering the exponent.
  size_t E = N.find_first_of("eE");
  if (E != std::string::npos) {
    const long X = std::strtol(N.c_str() + E + 1, nullptr, 10) - 2;
    return N.substr(0, E + 1) + std::to_string(X);
  }
  std::string Sign, Digits = N;
  if (!Digits.empty() && Digits[0] == '-') {
    Sign = "-";
    Digits.erase(0, 1);
  }
  size_t P = Digits.find(Sep);
  std::string Int = P == std::string::npos ? Digits : Digits.substr(0, P);
  std::string Frac = P == std::string::npos ? std::string() : Digits.substr(P + 1);
  while (Int.size() < 3)
    Int = "0" + Int;
  Frac = Int.substr(Int.size() - 2) + Frac;
  Int.resize(Int.size() - 2);
  while (Int.size() > 1 && Int[0] == '0')
    Int.erase(0, 1);
  return Sign + Int + Sep + Frac;
}

} // namespace

std::string TSqlCreator::ParseNumber(int Column, const std::string& Value, const std::string& Target) {
  // The first value of a column fixes its notation in NumberKinds, and later values are formatted
  // in that notation after their dress is removed. Target "DB" uses the system decimal separator;
  // any other target uses a point. The percent scale and the sign from the dress are applied last.
  if (static_cast<size_t>(Column) >= NumberKinds.size())
    NumberKinds.resize(static_cast<size_t>(Column) + 1, nfUndefined);
  TNumberFormat& K = NumberKinds[static_cast<size_t>(Column)];
  const bool DB = Target == "DB";
  const char Sep = DB ? NumberParser.SystemDecimalSeparator : '.';
  // Most cells: a plain number in a plain column, taken as it is.
  if (K == nfNormal && Sep == '.' && IsPlainNumberLiteral(Value)) return Value;
  const TNumberDress D = Undress(Value);
  bool Detected = false;
  if (K == nfUndefined) {
    K = NumberParser.DetectKind(D.Core);
    Detected = true;
    TLog::GetGlobalLogger()->Debug("In TSqlCreator.ParseNumber, " +
                                   Struct().FieldNames.at(static_cast<size_t>(Column)) + " => " +
                                   NumberFormatName(K));
  }
  const std::string& Name = Struct().FieldNames.at(static_cast<size_t>(Column));
  std::string R;
  try {
    R = NumberParser.FormatNumber(D.Core, K, Target);
  } catch (const EConvertError& E) {
    throw EConvertError(std::string(E.what()) + " (column " + Name + ")");
  }
  // A value that spells its own notation plainly is never read in another one as a different
  // number ("10" as hexadecimal 16, "12,5" as 125, "maybe" as no).
  const TNumberFormat Own = NumberParser.DetectKind(D.Core);
  if (Own != K && !D.Core.empty() && !ThousandsAmbiguous(D.Core)) {
    std::string Plain;
    try {
      Plain = NumberParser.FormatNumber(D.Core, Own, "SQL");
    } catch (const EConvertError&) {
      Plain.clear();
    }
    // For a DB target R carries the system separator, so the value is read again in SQL form for
    // the comparison.
    const std::string Read = DB ? NumberParser.FormatNumber(D.Core, K, "SQL") : R;
    const bool Same = IsPlainNumberLiteral(Plain) && IsPlainNumberLiteral(Read) &&
                      std::strtod(Plain.c_str(), nullptr) == std::strtod(Read.c_str(), nullptr);
    if (!Same)
      throw EConvertError("'" + Value + "' in column " + Name + " would be read as " + Read +
                          " in the notation of the column's first value (" + NumberFormatName(K) + ")");
  }
  // Hexadecimal digits read as a number are no everyday reading of a text ("E5" is 229): the user
  // learns which column is read so, once, by the value that decided it.
  if (Detected && K == nfHex && OnWarning)
    OnWarning("Warning: column " + Name + " is read as hexadecimal numbers, as its first value \"" + D.Core +
              "\" is one: it becomes " + R);
  // For a DB target the separator is replaced by a point only to test that R is a plain number;
  // Percent moves the separator in R itself.
  if (D.Percent && IsPlainNumberLiteral(DB && Sep != '.' ? ReplaceAll(R, std::string(1, Sep), ".") : R))
    R = Percent(R, Sep);
  // A minus is added only when R has none and is not "0": "(0)" stays "0", and "(-5)" stays "-5".
  if (D.Negative && !R.empty() && R[0] != '-' && R != "0") R = "-" + R;
  return R;
}

void TSqlCreator::ClearDateFormats() {
  // Formats are cleared in the structure and in the cached columns alike, so ParseDateValue
  // detects them again from the next values.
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
  // Date columns are replaced by the columns whose formats the sample found; the other classes
  // stay as they were.
  DateColumns.clear();
  for (size_t I = 0; I < S.DateFormats.Count(); ++I)
    DateColumns.insert(S.DateFormats.Names(I));
}

std::string TSqlCreator::ValueLiteral(int Column, const std::string& Value, bool& WholeExpr, bool* InUtc) {
  // The same null markers and readings as the values bound by a direct load: a script gives the
  // table that the load gives.
  WholeExpr = false;
  const TColumn& C = Columns.at(static_cast<size_t>(Column));
  if (IsNullText(Value) || IsNullIfValueAt(Column, Value)) {
    WholeExpr = C.IsDate;
    return "null";
  }
  if (C.IsDate) {
    // Converted first, escaped after: the conversion never sees (or cuts) an escape sequence.
    const std::string Clean = Trim(ReplaceLineBreaks(Value));
    const std::string S = LowerCase(Clean);
    // Zero dates and empty date markers give a whole null, which is not wrapped in the column's
    // conversion.
    if (IsZeroDateOrNull(S) || IsEmptyDateValueMarker(S)) {
      WholeExpr = true;
      return "null";
    }
    std::string Now = LowerCase(DBHelper->GetCurrentTimeFunction());
    // A value equal to the dialect's current-time function, such as sysdate on Oracle, is sent as
    // that call.
    if (!Now.empty() && S == Now) {
      WholeExpr = true;
      return S;
    }
    std::string Zoned;
    // A zoned value is already in the target's form and goes as a whole quoted literal; any other
    // date text is converted and then wrapped in the column's expression.
    if (ZonedDateInto(Column, Clean, true, Zoned, InUtc)) {
      WholeExpr = true;
      return "'" + DBHelper->EscapeString(Zoned) + "'";
    }
    return "'" + DBHelper->EscapeString(ConvertDateValueAt(Column, Clean)) + "'";
  }
  // Yes/no texts are read as numbers first and then as a boolean; PostgreSQL kinds get True or
  // False, and all others get 1 or 0.
  if (C.Type == ftBoolean) {
    const std::string T = Trim(Value);
    if (T.empty() || platform::rtl::SameText(T, "N/A")) return "null";
    std::string N = ParseNumber(Column, T, "SQL");
    bool B = false;
    if (!platform::rtl::TryStrToBool(N, B))
      throw EConvertError("'" + Value + "' is not a valid boolean value (column " + C.Name + ")");
    if (LowerCase(Struct().DBType).find("postgres") != std::string::npos) return B ? "True" : "False";
    return B ? "1" : "0";
  }
  if (NumericColumns.count(C.Name)) {
    const std::string T = Trim(ReplaceLineBreaks(Value));
    const std::string S = LowerCase(T);
    // Empty markers, "null", "(null)" and "nan" in any case give null.
    if (IsEmptyValueMarker(T) || S == "null" || S == "(null)" || S == "nan") return "null";
    std::string N = ParseNumber(Column, T, "SQL");
    // Written unquoted, so it must be a number and nothing else.
    if (!IsPlainNumberLiteral(N))
      throw EConvertError("'" + Value + "' is not a number (column " + C.Name + ")");
    // Integer columns get their number rounded, and the rounding is counted.
    if (C.Whole) WholeNumberInto(Column, N);
    return N;
  }
  return "'" + DBHelper->EscapeString(Value) + "'";
}
