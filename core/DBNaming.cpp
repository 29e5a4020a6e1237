/*
 * Text helpers for database kinds and field types: alias, code and display-name mappings,
 * field-type groups, tests for texts that mean no value or no date, and SQL parameter names built
 * from column names. MakeParamName and MakeParamNames share ParamBody, which replaces unusable
 * characters and caps the result with CutUtf8. MakeParamNames then settles clashes with numeric
 * suffixes, checked against a lower-case set of the names already given.
 */
#include "core/DBNaming.h"

#include "core/StrHelpers.h"
#include "platform/rtl/StrUtils.h"

#include <unordered_set>

using platform::rtl::LowerCase;
using platform::rtl::UpperCase;

std::string ExpandDBTypeAlias(std::string_view s) {
  if (s == "My") return "Mysql";
  if (s == "Ora") return "Oracle";
  if (s == "PG") return "Postgres";
  if (s == "Sql") return "MsSql";
  if (s == "Mdb") return "Access";
  return std::string(s);
}

std::string DBTypeCodeToName(std::string_view s) {
  if (s == "Mysql") return "MySQL";
  if (s == "Postgres") return "PostgreSQL";
  if (s == "MsSql") return "SQL Server";
  if (s == "Sqlite") return "SQLite";
  if (s == "Dbf") return "DBF";
  return std::string(s);
}

std::string DBTypeNameToCode(std::string_view s) {
  std::string l = LowerCase(s);
  // The first match wins, so a text containing both "postgres" and "mysql" maps to "Postgres".
  if (ContainsSubStr(l, "postgres")) return "Postgres";
  if (ContainsSubStr(l, "sql server")) return "MsSql";
  if (ContainsSubStr(l, "mysql")) return "Mysql";
  if (ContainsSubStr(l, "sqlite")) return "Sqlite";
  if (ContainsSubStr(l, "dbf")) return "DBF";
  return std::string(s);
}

bool IsBlobFieldType(TFieldType t) {
  return t == ftVarBytes || t == ftBlob || t == ftGraphic || t == ftOraBlob;
}

bool IsClobFieldType(TFieldType t) {
  return t == ftMemo || t == ftFmtMemo || t == ftOraClob || t == ftWideMemo;
}

bool IsLobFieldType(TFieldType t) {
  return IsBlobFieldType(t) || IsClobFieldType(t);
}

bool IsDateTimeFieldType(TFieldType t) {
  return IsDateOrTimeFieldType(t) || t == ftTimeStamp;
}

bool IsDateOrTimeFieldType(TFieldType t) {
  return t == ftDate || t == ftTime || t == ftDateTime;
}

bool IsNumericFieldType(TFieldType t) {
  switch (t) {
  case ftSmallint:
  case ftInteger:
  case ftWord:
  case ftFloat:
  case ftCurrency:
  case ftBCD:
  case ftAutoInc:
  case ftLargeint:
    return true;
  default:
    return false;
  }
}

bool IsStringFieldType(TFieldType t) {
  return t == ftString || t == ftFixedChar || t == ftWideString;
}

bool IsSizedVarcharType(std::string_view typeText) {
  return ContainsSubStr(typeText, "varchar") && ContainsSubStr(typeText, "(") &&
         ContainsSubStr(typeText, ")");
}

bool IsNullText(std::string_view s) {
  return s == "null" || s == "(null)";
}

bool IsEmptyValueMarker(std::string_view s) {
  if (s.empty() || s == "-" || s == "--") return true;
  // Asked for every value of a load: compared in place, without an upper-case copy.
  return (s.size() == 3 && platform::rtl::SameText(s, "N/A")) ||
         (s.size() == 2 && platform::rtl::SameText(s, "NA"));
}

bool IsEmptyDateValueMarker(std::string_view s) {
  return IsEmptyValueMarker(s);
}

bool IsZeroDateText(std::string_view s) {
  using namespace std::string_view_literals;
  return s == "1899-12-31"sv || s == "1899-12-31 00:00:00"sv || s == "1900-01-01"sv ||
         s == "1900-01-01 00:00:00"sv || s == "0000-00-00 00:00:00.0"sv || s == "00-00-0000"sv ||
         s == "0/0/0 0:0:0.0"sv;
}

bool IsDateNullMarker(std::string_view s) {
  return IsEmptyDateValueMarker(s) || platform::rtl::SameText(s, "null") ||
         platform::rtl::SameText(s, "(null)") || IsZeroDateText(s);
}

namespace {

constexpr std::size_t kMaxBody = 28; // "p_" + column text, before the numeric suffix

// The longest prefix of S of at most Max bytes that does not split a UTF-8 character.
std::string CutUtf8(const std::string& s, std::size_t max) {
  if (s.size() <= max) return s;
  // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut lands on the start of a
  // character; e.g. with a 3-byte character at offsets 27..29 and max 28, s[28] is a continuation
  // byte, so n drops to 27 and bytes 0..26 are kept.
  std::size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
    --n;
  return s.substr(0, n);
}

std::string ParamBody(std::string_view columnName) {
  std::string s(columnName);
  for (char& c : s) {
    switch (c) {
    case ' ':
    case '.':
    case '-':
    case ':':
    case '"':
    case '\\':
    case '?':
    case '|':
    case '`':
    case '~':
    case '!':
    case '@':
    case '#':
    case '$':
    case '%':
    case '^':
    case '&':
    case '*':
    case '(':
    case ')':
    case '[':
    case ']':
    case '<':
    case '>':
    case '\'':
      c = '_';
      break;
    default:
      break;
    }
  }
  // Line breaks are dropped rather than replaced, so "a\nb" becomes "ab".
  std::string r;
  for (char c : s)
    if (c != '\n' && c != '\r') r += c;
  // Only the text before the first '/' is kept, after the replacements above; e.g. "Price/Unit"
  // gives "p_Price", then "p_Price_0".
  auto slash = r.find('/');
  if (slash != std::string::npos) r.resize(slash);
  // The 28-byte cap includes "p_", which leaves at most 26 bytes of column text.
  return CutUtf8("p_" + r, kMaxBody);
}

} // namespace

std::string MakeParamName(std::string_view columnName) {
  return ParamBody(columnName) + "_0";
}

std::vector<std::string> MakeParamNames(const std::vector<std::string>& columnNames) {
  std::vector<std::string> names;
  names.reserve(columnNames.size());
  std::unordered_set<std::string> used; // lower case
  std::vector<bool> taken(columnNames.size(), false);
  // First every column whose plain form is free keeps it, so that a later duplicate can never
  // push an earlier column off its name.
  for (std::size_t i = 0; i < columnNames.size(); ++i) {
    std::string n = MakeParamName(columnNames[i]);
    // The lower-case set makes "Name" and "NAME" clash; the empty placeholder keeps positions
    // aligned until the second pass fills it.
    taken[i] = used.insert(LowerCase(n)).second;
    names.push_back(taken[i] ? n : std::string());
  }
  // For example, columns "a b" and "a.b" both give "p_a_b_0": the first keeps it and the second
  // becomes "p_a_b_1" here.
  for (std::size_t i = 0; i < columnNames.size(); ++i) {
    if (taken[i]) continue;
    std::string body = ParamBody(columnNames[i]);
    // Tries _1, _2, ... until one is free; each k gives a different candidate, so the loop ends
    // once it passes the finite set of names in use.
    for (unsigned k = 1;; ++k) {
      std::string suffix = "_";
      suffix += std::to_string(k);
      // The body loses one byte for each suffix byte beyond two, so the name stays within 30
      // bytes: "_1" keeps 28 bytes of body, "_10" keeps 27.
      std::string candidate = CutUtf8(body, kMaxBody + 2 - suffix.size()) + suffix;
      if (used.insert(LowerCase(candidate)).second) {
        names[i] = candidate;
        break;
      }
    }
  }
  return names;
}
