#include "database/DBWriteExecutor.h"

#include "core/DBNaming.h"
#include "core/Log.h"
#include "core/StrHelpers.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "session/StopRequest.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <set>
#include <utility>

using platform::db::Value;
using platform::rtl::LowerCase;
using platform::rtl::Trim;

namespace {

bool IsIntegerType(TFieldType T) {
  return T == ftSmallint || T == ftInteger || T == ftWord || T == ftAutoInc;
}
bool IsFloatType(TFieldType T) {
  return T == ftFloat || T == ftCurrency || T == ftBCD || T == ftLargeint;
}

// A whole decimal integer with an optional "-", nothing else, within 64 bits.
bool PlainInt64(const std::string& S, int64_t& V) {
  if (S.empty() || S[0] == '+') return false;
  auto R = std::from_chars(S.data(), S.data() + S.size(), V);
  return R.ec == std::errc() && R.ptr == S.data() + S.size();
}

// Blanks at either end, as Trim sees them: most cells have none, and need no trimmed copy.
bool HasOuterBlanks(const std::string& S) {
  return !S.empty() &&
         (static_cast<unsigned char>(S.front()) < 33 || static_cast<unsigned char>(S.back()) < 33);
}

} // namespace

bool NumberTextForBind(TSqlCreator& Creator, int Column, const std::string& Value, std::string& Number) {
  std::string V = Trim(Value);
  if (IsEmptyValueMarker(V)) return false;
  Number = Creator.ParseNumber(Column, V, "DB");
  const char Sep = Creator.NumberParser.SystemDecimalSeparator;
  if (Sep != '.')
    for (auto& C : Number)
      if (C == Sep) C = '.';
  return true;
}

namespace {
void SetNull(Value& Out) {
  Out.Kind = platform::db::ValueKind::Null;
  Out.Int = 0;
  Out.Float = 0;
  Out.Text.clear();
}
void SetInt(Value& Out, int64_t I) {
  Out.Kind = platform::db::ValueKind::Integer;
  Out.Int = I;
  Out.Float = 0;
  Out.Text.clear();
}
void SetText(Value& Out, const std::string& S, platform::db::ValueKind Kind = platform::db::ValueKind::Text) {
  Out.Kind = Kind;
  Out.Int = 0;
  Out.Float = 0;
  Out.Text.assign(S); // keeps the element's buffer
}
// A text made for this value alone moves in.
void SetText(Value& Out, std::string&& S) {
  Out.Kind = platform::db::ValueKind::Text;
  Out.Int = 0;
  Out.Float = 0;
  Out.Text = std::move(S);
}
} // namespace

void TDBWriteExecutor::SetNullOf(int Column, Value& Out) const {
  if (SqlCreator->MarksNullAt(Column))
    SetText(Out, std::string(TSqlCreator::NullDateMark));
  else
    SetNull(Out);
}

Value TDBWriteExecutor::ConvertValue(int Column, TFieldType Type, const std::string& V) {
  Value Out;
  ConvertValue(Column, Type, V, Out);
  return Out;
}

void TDBWriteExecutor::ConvertValue(int Column, TFieldType Type, const std::string& V, Value& Out) {
  if (IsNullText(V) || SqlCreator->IsNullIfValueAt(Column, V)) return SetNullOf(Column, Out);
  if (CellValue && !CellValue->Refusal.empty()) throw EConvertError(CellValue->Refusal);
  if (IsLobFieldType(Type))
    return SetText(Out, V,
                   IsBlobFieldType(Type) ? platform::db::ValueKind::Blob : platform::db::ValueKind::Text);
  if (Type == ftBoolean) {
    if (V.empty() || platform::rtl::SameText(V, "N/A")) return SetNull(Out);
    bool B = false;
    // A text that is no yes or no fails its row: stored as "no" it would be a changed value.
    // Read as a SQL file reads it: yes/no words by the column's notation.
    if (!platform::rtl::TryStrToBool(SqlCreator->ParseNumber(Column, Trim(V), "SQL"), B))
      throw EConvertError("'" + V + "' is not a valid boolean value (column " + FieldName(Column) + ")");
    return SetInt(Out, B ? 1 : 0);
  }
  if ((IsIntegerType(Type) || IsFloatType(Type)) && CellValue && CellValue->IsNumber()) {
    // The number the cell holds, whatever its format shows.
    Out.Kind = platform::db::ValueKind::Text;
    Out.Int = 0;
    Out.Float = 0;
    SqlCreator->CellNumberInto(Column, CellValue->Value, Out.Text);
    int64_t I = 0;
    if (PlainInt64(Out.Text, I)) SetInt(Out, I);
    return;
  }
  if (IsIntegerType(Type) || IsFloatType(Type)) {
    // A plain number in a column that takes plain numbers as they are (nearly every cell) is its
    // own number text: no trimmed copy, no parse.
    std::string Parsed;
    const bool Plain = SqlCreator->TakesPlainNumbers(Column) && IsPlainNumberLiteral(V);
    if (!Plain && !NumberTextForBind(*SqlCreator, Column, V, Parsed)) return SetNull(Out);
    const std::string& S = Plain ? V : Parsed;
    int64_t I = 0;
    if (PlainInt64(S, I)) return SetInt(Out, I);
    if (!Plain && !IsPlainNumberLiteral(S)) {
      // The spellings of "no value" that a SQL file writes as null bind NULL here too; checked
      // only here, off the path every number takes.
      const std::string L = LowerCase(Trim(V));
      if (L == "null" || L == "(null)" || L == "nan") return SetNull(Out);
      // Any other text that is no number fails its row into the bad-row file, as it does in a
      // SQL file: binding NULL instead would lose the cell without a trace.
      throw EConvertError("'" + V + "' is not a number (column " + FieldName(Column) + ")");
    }
    if (SqlCreator->TakesWholeNumbersAt(Column)) {
      // 1e5 or 12.0 for an integer column is the integer itself; a fraction is rounded as the
      // server rounds it, and the log says so.
      std::string Whole = S;
      SqlCreator->WholeNumberInto(Column, Whole);
      if (PlainInt64(Whole, I)) return SetInt(Out, I);
      return SetText(Out, std::move(Whole));
    }
    // Other numbers travel as their text: the server reads decimals exactly.
    return SetText(Out, S);
  }
  if (IsDateTimeFieldType(Type) && CellValue && !CellValue->IsNumber()) {
    Out.Kind = platform::db::ValueKind::Text;
    Out.Int = 0;
    Out.Float = 0;
    SqlCreator->CellDateInto(Column, *CellValue, false, Out.Text); // keeps the element's buffer
    return;
  }
  if (IsDateTimeFieldType(Type)) {
    std::string Trimmed;
    const std::string& T = HasOuterBlanks(V) ? (Trimmed = Trim(V)) : V;
    if (TSqlCreator::IsZeroDateOrNull(T) || platform::rtl::SameText(T, "null") || IsEmptyDateValueMarker(T))
      return SetNullOf(Column, Out);
    // Written into the element's own buffer.
    if (SqlCreator->ZonedDateInto(Column, T, false, Out.Text, RunsRowsInUtc() ? &RowInUtc : nullptr)) {
      Out.Kind = platform::db::ValueKind::Text;
      Out.Int = 0;
      Out.Float = 0;
      return;
    }
    if (SqlCreator->KeepsDateValueAt(Column, T)) return SetText(Out, T);
    return SetText(Out, SqlCreator->ConvertDateValueAt(Column, T));
  }
  if (V.size() > 4000 && ProviderLower() == "sql server") return SetText(Out, V.substr(0, 4000));
  SetText(Out, V);
}

void TDBWriteExecutor::TallyRowMatches(const std::vector<int64_t>& Each, int FirstRow) {
  for (size_t I = 0; I < Each.size(); ++I) {
    if (Each[I] == 0) ++UnmatchedRows;
    if (Each[I] < 2) continue;
    if (MultiMatchRows++ == 0) {
      const int Row = FirstRow + static_cast<int>(I);
      MultiMatchFirst = RowPosition ? RowPosition(Row) : std::string();
      if (MultiMatchFirst.empty()) MultiMatchFirst = "row index " + std::to_string(Row);
    }
    MultiMatchTableRows += Each[I];
  }
}

EConnectionLost TDBWriteExecutor::LostAt(int Row, const std::exception& E, bool CommitUnanswered) const {
  std::string Where = RowPosition ? RowPosition(Row) : std::string();
  if (Where.empty()) Where = "row index " + std::to_string(Row);
  const auto* D = dynamic_cast<const EDatabaseError*>(&E);
  return EConnectionLost(
      "Lost the connection to the server: " + std::string(E.what()) +
          (CommitUnanswered ? "\r\nThe first row in doubt: " : "\r\nThe first row not stored: ") + Where,
      D ? D->ErrorCode : 0);
}

ETargetUnusable TDBWriteExecutor::UnusableAt(int Row, const std::exception& E) const {
  std::string Where = RowPosition ? RowPosition(Row) : std::string();
  if (Where.empty()) Where = "row index " + std::to_string(Row);
  const auto* D = dynamic_cast<const EDatabaseError*>(&E);
  return ETargetUnusable("The target takes no more rows: " + std::string(E.what()) +
                             "\r\nThe first row not stored: " + Where,
                         D ? D->ErrorCode : 0);
}

void TDBWriteExecutor::RaiseIfConnectionLost(const std::exception& E) {
  if (!IsConnectionLost(E)) return;
  const auto* D = dynamic_cast<const EDatabaseError*>(&E);
  throw EConnectionLost(E.what(), D ? D->ErrorCode : 0);
}

EConnectionLost TDBWriteExecutor::LostWith(const std::exception& E) {
  const auto* D = dynamic_cast<const EDatabaseError*>(&E);
  return EConnectionLost(std::string(E.what()) + " (the server closed the connection with this error)",
                         D ? D->ErrorCode : 0);
}

bool TDBWriteExecutor::GoneWith(const std::exception& E, TUniConnection& C) const {
  if (IsConnectionLost(E)) return true;
  if (IsWholeTargetError(E) || IsStatementEnded(E)) return false;
  return !C.Alive();
}

namespace {
// 100045 as "100,045".
std::string Grouped(uint64_t N) {
  std::string Digits = std::to_string(N), Out;
  for (size_t I = 0; I < Digits.size(); ++I) {
    if (I > 0 && (Digits.size() - I) % 3 == 0) Out += ',';
    Out += Digits[I];
  }
  return Out;
}
} // namespace

std::string TooBigRowText(const std::string& Where, size_t Bytes, uint64_t Limit, const std::string& Fate) {
  return Where + " is " + Grouped(Bytes) + " bytes, more than the server's max_allowed_packet (" +
         std::to_string(Limit) + "): " + Fate;
}

void TDBWriteExecutor::RefuseIfTooBig(int Row, size_t Bytes, uint64_t Limit) const {
  if (Limit == 0 || Bytes < Limit) return;
  std::string Where = RowPosition ? RowPosition(Row) : std::string();
  if (Where.empty()) Where = "The row at index " + std::to_string(Row);
  throw ERowRefused(TooBigRowText(Where, Bytes, Limit, "it is not stored"));
}

std::vector<TParam*> TDBWriteExecutor::ParamsOf(TUniQuery& Q) const {
  std::vector<TParam*> P;
  for (size_t I = 0; I < FieldNames->size(); ++I)
    P.push_back(&Q.ParamByName(SqlCreator->GetParamName(static_cast<int>(I))));
  return P;
}

int64_t TDBWriteExecutor::RunInUtc(TUniQuery& Q, const std::vector<TParam*>& To,
                                   const std::vector<TParam*>& From, size_t Element,
                                   std::vector<TServerNote>* Notes) {
  for (size_t I = 0; I < To.size() && I < From.size(); ++I) {
    To[I]->DataType = From[I]->DataType;
    To[I]->SetValueCount(1);
    To[I]->SetValue(0, From[I]->GetValue(Element));
  }
  TUniConnection& C = *Q.Connection();
  auto Back = [&] {
    for (int Try = 0;; ++Try)
      try {
        C.ExecSQL(ZoneBackSql);
        return;
      } catch (const std::exception& E) {
        if (IsConnectionLost(E)) throw;
        // The run's stop may end this statement as well as the row's: the zone goes back all the same.
        if (IsStatementEnded(E) && Try == 0) continue;
        throw ETargetUnusable("The session's time zone could not be set back after a row stored in UTC: " +
                              std::string(E.what()));
      }
  };
  C.ExecSQL(TSqlCreator::UtcZoneSql());
  int64_t Affected = 0;
  try {
    Q.Execute(1);
    Affected = Q.RowsAffected();
    if (Notes) *Notes = ReadServerNotes(C);
  } catch (...) {
    try {
      Back();
    } catch (const std::exception& E) {
      // The connection went: the row's own error says what became of it.
      if (!IsConnectionLost(E)) throw;
    }
    throw;
  }
  Back();
  return Affected;
}

bool TDBWriteExecutor::StopEnded(const std::exception& E) const {
  return StopRequest && StopRequest->Requested() && IsStatementEnded(E);
}

ELoadStopped TDBWriteExecutor::StoppedAt(int Row, const std::string& How) const {
  std::string Where = RowPosition ? RowPosition(Row) : std::string();
  if (Where.empty()) Where = "row index " + std::to_string(Row);
  return ELoadStopped(How + " (the first: " + Where + ")");
}

bool TDBWriteExecutor::ReadUseUnicode() const {
  if (!Query || !Query->Connection()) return false;
  const auto& O = Query->Connection()->SpecificOptions;
  auto It = O.find("UseUnicode");
  if (It == O.end()) return false;
  bool B = false;
  return platform::rtl::TryStrToBool(It->second, B) && B;
}

std::string TDBWriteExecutor::ProviderLower() const {
  return Query && Query->Connection() ? LowerCase(Query->Connection()->ProviderName()) : std::string();
}

void TDBWriteExecutor::LogWriteError(int Position, const std::string& Message, const std::string& Extra) {
  if (LoggedErrorCount == 50) {
    ErrorLines.Add("Write Error Count>50");
    ++LoggedErrorCount;
    return;
  }
  if (LoggedErrorCount > 50) return;
  std::string Line = "At: " + std::to_string(Position);
  if (RowPosition) Line += " (" + RowPosition(Position) + ")";
  Line += ", " + Message;
  if (Message.find("ORA-12899") == std::string::npos) Line += "\r\n" + Extra;
  ErrorLines.Add(Line);
  TLog::GetGlobalLogger()->Error(Line);
  ++LoggedErrorCount;
}

std::vector<TDBWriteExecutor::TServerNote> TDBWriteExecutor::ReadServerNotes(TUniConnection& C) {
  std::vector<TServerNote> Notes;
  if (C.Driver().WarningCount() == 0) return Notes;
  static const std::regex ColumnRow(R"(column '((?:[^']|'')*)' at row (\d+))");
  TUniQuery Q(&C);
  Q.SetSQL("show warnings");
  Q.Open();
  while (!Q.Eof()) {
    TServerNote N;
    N.Code = static_cast<int>(platform::rtl::StrToInt64Def(Q.Fields(1).AsString(), 0));
    N.Message = Q.Fields(2).AsString();
    std::smatch M;
    if (std::regex_search(N.Message, M, ColumnRow)) {
      N.Column = platform::rtl::ReplaceAll(M[1].str(), "''", "'");
      N.Place = static_cast<int>(platform::rtl::StrToInt64Def(M[2].str(), 1)) - 1;
    }
    Notes.push_back(std::move(N));
    Q.Next();
  }
  Q.Close();
  return Notes;
}

void TDBWriteExecutor::TallyServerNotes(const std::vector<TServerNote>& Notes, int FirstRow) {
  // One value, one count: an upsert whose update assigns a row's value again (a table whose
  // triggers change inserted rows) has the server note that value twice.
  std::set<std::pair<int, std::string>> Seen;
  for (const auto& N : Notes) {
    // A statement that names no column is about the whole statement, such as a deprecated
    // syntax: not about a value.
    if (N.Column.empty()) continue;
    if (!Seen.emplace(N.Place, platform::rtl::LowerCase(N.Column)).second) continue;
    auto It = std::find_if(NoteTallies.begin(), NoteTallies.end(),
                           [&](const TNoteTally& T) { return platform::rtl::SameText(T.Column, N.Column); });
    if (It == NoteTallies.end()) {
      TNoteTally T;
      T.Column = N.Column;
      if (FieldNames)
        for (size_t I = 0; I < FieldNames->size(); ++I)
          if (platform::rtl::SameText((*FieldNames)[I], N.Column) && SqlCreator)
            T.Numeric = IsNumericFieldType(SqlCreator->GetColumnFieldType(static_cast<int>(I)));
      const int Row = FirstRow + std::max(0, N.Place);
      const std::string Where = RowPosition ? RowPosition(Row) : std::string();
      T.First = (Where.empty() ? "row " + std::to_string(Row + 1) : Where) + ": " + N.Message;
      NoteTallies.push_back(std::move(T));
      It = NoteTallies.end() - 1;
    }
    ++It->Count;
  }
}

std::vector<std::string> TDBWriteExecutor::ServerNoteReport() const {
  std::vector<std::string> Lines;
  for (const auto& T : NoteTallies)
    Lines.push_back("Warning: column " + T.Column + ": " + std::to_string(T.Count) +
                    (T.Count == 1 ? " value " : " values ") + (T.Numeric ? "rounded" : "cut or changed") +
                    " by the server, first at " + T.First);
  return Lines;
}
