/*
 * Base dialect behaviour that kind-specific helpers override. Names pass through QuoteName
 * unchanged, strings get their single quotes doubled, and placeholders are ":" plus the parameter
 * name. The upsert helpers pair column names with value expressions by position, for subclasses
 * that build an upsert statement.
 */
#include "database/DBHelper.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

std::string TDBHelper::GetQualifiedName(const std::string& schema, const std::string& name) const {
  // Both parts are trimmed, and a schema that is blank after trimming yields the bare quoted name:
  // (" dbo ", "T") gives QuoteName("dbo") + "." + QuoteName("T"), while (" ", "T") gives
  // QuoteName("T").
  const std::string n = QuoteName(platform::rtl::Trim(name));
  const std::string s = platform::rtl::Trim(schema);
  return s.empty() ? n : QuoteName(s) + "." + n;
}

std::string TDBHelper::EscapeString(const std::string& text) const {
  std::string out;
  out.reserve(text.size());
  // Each single quote is doubled, so O'Neil becomes O''Neil; no other character is touched.
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

std::string TDBHelper::GetUpsertSql(const std::string&, const std::string&, const std::string&,
                                    const std::vector<std::string>&, const std::vector<std::string>&) const {
  throw Exception("Abstract Error: " + ClassName() + " has no upsert statement");
}

std::string TDBHelper::GetParamExpr(const std::string& paramName, const std::string&) const {
  return ":" + paramName;
}

std::string TDBHelper::GetParamExprAlt(const std::string& paramName, const std::string&) const {
  return ":" + paramName;
}

std::string TDBHelper::GetStringToDateFunction(TFieldType) const {
  // A helper that reports a string-to-date function must override this and raises here if it does
  // not; kinds without such a function get an empty text.
  if (HasStringToDateFunction())
    throw Exception("Class: " + ClassName() + " Should implement GetStringToDateFunction");
  return "";
}

std::string TDBHelper::GetFormattedColumn(const std::string& column, const std::string&) const {
  return QuoteName(column);
}

std::string TDBHelper::GetFormattedNumberColumn(const std::string& column, const std::string&) const {
  return QuoteName(column);
}

bool TDBHelper::CanGetRecordCount(TUniConnection*, const std::string&) const {
  return true;
}

std::string TDBHelper::QuoteNameList(const std::vector<std::string>& names) const {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += ',';
    out += QuoteName(names[i]);
  }
  return out;
}

std::string TDBHelper::QuoteWith(const std::string& name, char open, char close) {
  // Already one complete quoted identifier: the closing character appears inside only doubled.
  if (name.size() >= 2 && name.front() == open && name.back() == close) {
    bool complete = true;
    // Scans the inner characters: a close character followed by another one is a doubled pair and
    // is skipped, and any lone one ends the scan. The i + 2 bound keeps the final character out of
    // a pair, so "[a]]" counts as incomplete and is enclosed again, while "[a]]b]" is returned as
    // it is.
    for (size_t i = 1; i + 1 < name.size(); ++i) {
      if (name[i] != close) continue;
      if (i + 2 < name.size() && name[i + 1] == close) {
        ++i;
        continue;
      }
      complete = false;
      break;
    }
    if (complete) return name;
  }
  return platform::rtl::EncloseText(name, open, close);
}

std::string TDBHelper::ValueList(const std::vector<std::string>& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    out += values[i];
  }
  return out;
}

std::string TDBHelper::KeyCondition(const std::string& key, const std::vector<std::string>& names,
                                    const std::vector<std::string>& values) const {
  // The first column with exactly the key's name is used; a key that is absent, or whose position
  // has no value expression, raises the same error.
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == key) {
      if (i >= values.size()) break;
      return QuoteName(key) + "=" + values[i];
    }
  throw EListError("List index out of bounds (-1): key column '" + key + "' is not among the columns");
}

std::string TDBHelper::UpdateList(const std::string& key, const std::vector<std::string>& names,
                                  const std::vector<std::string>& values, bool skipKey) const {
  std::string out;
  // Names and values are paired by position up to the shorter list. The comma goes in only before
  // an emitted entry, so skipping the key never leaves a stray comma.
  for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
    if (skipKey && names[i] == key) continue;
    if (!out.empty()) out += ',';
    out += QuoteName(names[i]) + "=" + values[i];
  }
  return out;
}
