#include "ui/SqlScriptRun.h"

#include "platform/db/Query.h"
#include "ui/DefinedValuesParser.h"

#include <algorithm>
#include <set>

namespace {

// Where a statement's text starts after blanks and comments.
size_t StatementStart(const std::string& sql) {
  const platform::db::SqlSyntax syntax = platform::db::MysqlSyntax();
  size_t i = 0;
  while (i < sql.size()) {
    if (static_cast<unsigned char>(sql[i]) <= 32) {
      ++i;
      continue;
    }
    if (sql[i] == '\'' || sql[i] == '"' || sql[i] == '`') break;
    const size_t j = platform::db::SkipQuotedOrComment(sql, i, syntax);
    if (j == i) break;
    i = j;
  }
  return i < sql.size() ? i : 0;
}

// The line on which a statement's text starts (comments before it do not count).
int StatementLine(const TSqlStatement& s) {
  const size_t start = StatementStart(s.Sql);
  return s.Line + static_cast<int>(
                      std::count(s.Sql.begin(), s.Sql.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
}

// The first line of a statement's text, cut to a length that fits a message line.
std::string StatementExcerpt(const std::string& statement) {
  const std::string sql = statement.substr(StatementStart(statement));
  std::string first = sql.substr(0, sql.find_first_of("\r\n"));
  constexpr size_t kMax = 60;
  if (first.size() > kMax || first.size() < sql.size()) {
    // Cut at a character boundary of the UTF-8 text.
    size_t cut = std::min(first.size(), kMax);
    while (cut > 0 && cut < first.size() && (static_cast<unsigned char>(first[cut]) & 0xC0) == 0x80)
      --cut;
    first = first.substr(0, cut) + "...";
  }
  return first;
}

// Statements that make, change or drop databases, tables or views.
bool ChangesSchema(const std::string& sql) {
  const std::string word = FirstSqlWord(sql);
  return word == "create" || word == "drop" || word == "alter" || word == "rename";
}

} // namespace

TSqlScriptRun::TSqlScriptRun(std::string text, int firstLine, const platform::db::SqlSyntax& syntax)
    : FText(std::move(text)), FSyntax(syntax) {
  TDefinedValuesParser defined(FText);
  defined.ParseDefines();
  defined.ReplaceReferences();
  // The DEFINE lines are emptied, not taken out: every statement keeps its line in the editor.
  defined.RemoveDefineLines();
  FStatements = platform::db::SplitScriptStatements(FText, FSyntax);
  for (TSqlStatement& st : FStatements)
    st.Line += firstLine - 1;
  FIsQuery = FStatements.size() == 1 && IsQueryText(FStatements[0].Sql);
}

TSqlScriptRun::~TSqlScriptRun() = default;

std::vector<std::string> TSqlScriptRun::ParamNames() const {
  std::vector<std::string> names;
  std::set<std::string, platform::db::CaseLess> seen;
  for (const TSqlStatement& s : FStatements)
    for (const std::string& name : platform::db::ParseParams(s.Sql, FSyntax).Names)
      if (seen.insert(name).second) names.push_back(name);
  return names;
}

void TSqlScriptRun::Fail(const std::string& message) {
  FError = message;
}

void TSqlScriptRun::Execute(TUniConnection& connection, const std::atomic<bool>& stop) {
  if (!FError.empty()) return;
  const TSqlStatement* current = nullptr;
  try {
    for (const TSqlStatement& s : FStatements) {
      if (stop) {
        FStopped = true;
        break;
      }
      // Only the last statement's rows are shown; an earlier result is closed before the next
      // statement runs on the connection.
      FRows.reset();
      auto q = std::make_unique<TUniQuery>(&connection);
      q->SetSQL(s.Sql);
      for (size_t i = 0; i < q->Params().Count(); ++i) {
        TParam& p = q->Params()[i];
        const auto value = FParams.find(p.Name());
        p.SetAsString(value == FParams.end() ? std::string() : value->second);
      }
      current = &s;
      if (OnStatement) OnStatement(true);
      try {
        if (FIsQuery || ReturnsRows(s.Sql)) {
          q->UniDirectional = true;
          q->FetchRows = BlockRows;
          q->Open();
          FRows = std::move(q);
          FRowsSql = s.Sql;
        } else {
          q->ExecSQL();
          const int64_t n = q->RowsAffected();
          if (n > 0) {
            FAffected += static_cast<int>(n);
            if (FAffected % 1000 == 0 && OnAffected) OnAffected(FAffected);
          }
        }
      } catch (...) {
        if (OnStatement) OnStatement(false);
        throw;
      }
      if (OnStatement) OnStatement(false);
      current = nullptr;
      if (ChangesSchema(s.Sql)) FSchemaChanged = true;
    }
  } catch (const std::exception& e) {
    FError = e.what();
  } catch (...) {
    FError = "Unknown error";
  }
  // A statement that Break ended fails as "interrupted": the user stopped it, nothing failed.
  if (!FError.empty() && stop) {
    FError.clear();
    FStopped = true;
    if (current)
      FStoppedAt =
          "line " + std::to_string(StatementLine(*current)) + ", \"" + StatementExcerpt(current->Sql) + "\"";
    return;
  }
  if (!FError.empty() && current)
    FError = "Line " + std::to_string(StatementLine(*current)) + ", \"" + StatementExcerpt(current->Sql) +
             "\": " + FError;
}

std::unique_ptr<TUniQuery> TSqlScriptRun::TakeRows() {
  return std::move(FRows);
}

std::vector<std::string> TSqlScriptRun::EndLines() const {
  if (!FError.empty()) return {FError, std::string()};
  if (FStopped) return {FStoppedAt.empty() ? "Stopped." : "Stopped at " + FStoppedAt + "."};
  return {};
}

std::vector<std::string> TSqlScriptRun::CountLines() const {
  if (FError.empty() || FAffected > 0) return {std::to_string(FAffected) + " Affected"};
  return {};
}
