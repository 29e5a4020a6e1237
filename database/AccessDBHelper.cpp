/*
 * Access limits rows with a "select top n" prefix in place of the query's first "select".
 */
#include "database/AccessDBHelper.h"
#include "platform/rtl/StrUtils.h"

std::string AddTopRowLimit(const std::string& query, int rowCount) {
  const size_t at = platform::rtl::LowerCase(query).find("select");
  // For example, "Select a from t" with 10: rest is " a from t", giving "select top 10 a from t".
  const std::string rest = at == std::string::npos ? std::string() : query.substr(at + 6);
  return "select top " + std::to_string(rowCount) + rest;
}

std::string TAccessDBHelper::AddRowLimit(const std::string& query, int rowCount) const {
  return AddTopRowLimit(query, rowCount);
}
