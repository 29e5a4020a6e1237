// SQL texts come from users (the SQL window, scripts, statements built around their names): the
// scanner must never read out of bounds or loop, whatever the quoting.
#include "platform/db/MysqlTypeMap.h"
#include "platform/db/SqlScanner.h"
#include "platform/db/Value.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const auto& syntax : {platform::db::MysqlSyntax(), platform::db::SqliteSyntax()}) {
    const platform::db::ParsedSql parsed = platform::db::ParseParams(text, syntax);
    for (size_t idx : parsed.Placeholders)
      if (idx >= parsed.Names.size()) std::abort();
    if (parsed.Text.size() > text.size()) std::abort(); // ":name" always shrinks to "?"
    for (const auto& statement : platform::db::SplitScript(text, syntax))
      if (statement.empty() || platform::db::IsBlankSql(statement, syntax)) std::abort();
    const platform::db::InsertTemplate tpl = platform::db::FindInsertTemplate(parsed.Text, syntax);
    if (tpl.Ok &&
        (parsed.Text.compare(0, tpl.Prefix.size(), tpl.Prefix) != 0 ||
         parsed.Text.size() < tpl.Prefix.size() + tpl.Tuple.size() + tpl.Suffix.size() ||
         parsed.Text.compare(parsed.Text.size() - tpl.Suffix.size(), tpl.Suffix.size(), tpl.Suffix) != 0 ||
         tpl.Tuple.front() != '(' || tpl.Tuple.back() != ')'))
      std::abort();
  }
  double day = 0;
  if (platform::db::SqlTextToDateTime(text, day)) (void)platform::db::DateTimeToSqlText(day);
  (void)platform::db::MysqlColumnTypeToFieldType(text);
  return 0;
}
