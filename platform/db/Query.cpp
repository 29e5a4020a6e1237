/*
 * Runs a parameterized statement through a connection's driver and reads its results. SetSQL
 * parses ":name" parameters and rebuilds the parameter list; PreparedStatement reparses with the
 * driver's syntax after each SetSQL or SetConnection and prepares again whenever the connection's
 * generation differs from the stored one. Open, ExecSQL and Execute hold the connection's lock,
 * close any prior result and pass the parameters' value arrays as the columns built by Arguments.
 * Rows come straight from the cursor, or, for a unidirectional query with FetchRows set, in blocks
 * whose row buffers are swapped into FRow.
 */
#include "platform/db/Query.h"

#include "platform/db/DBError.h"

#include <strings.h>

TUniQuery::~TUniQuery() {
  // An open result implies a live connection; a closed query may outlive its connection.
  if (FCursor) Close();
}

void TUniQuery::SetConnection(TUniConnection* connection) {
  // No lock here: the former connection may be gone already.
  FCursor.reset();
  Close();
  FStatement.reset();
  FConnection = connection;
  // The next PreparedStatement then reparses the text with the new connection's syntax.
  FParsedFor = false;
}

void TUniQuery::SetSQL(const std::string& sql) {
  Release();
  FSQL = sql;
  FParsedFor = false;
  // An open connection reads quotes as its session does (NO_BACKSLASH_ESCAPES or not); else
  // MySQL rules are the widest (backslash escapes, "#" comments), refined when prepared.
  const platform::db::SqlSyntax syntax =
      FConnection && FConnection->Connected()                  ? FConnection->Driver().Syntax()
      : FConnection && FConnection->ProviderName() == "SQLite" ? platform::db::SqliteSyntax()
                                                               : platform::db::MysqlSyntax();
  FParsed = platform::db::ParseParams(sql, syntax);
  FParams.Rebuild(FParsed.Names);
}

platform::db::Statement& TUniQuery::PreparedStatement() {
  if (!FConnection) throw EDatabaseError("Query has no connection");
  platform::db::Driver& driver = FConnection->Driver();
  // Rebuild keeps the values of parameters whose names survive, so values set between SetSQL and
  // the first run are not lost.
  if (!FParsedFor) {
    FStatement.reset();
    FParsed = platform::db::ParseParams(FSQL, driver.Syntax());
    FParams.Rebuild(FParsed.Names);
    FParsedFor = true;
  }
  // A generation other than the one stored at prepare time makes the statement be prepared again
  // on the current connection.
  if (!FStatement || FStatementGeneration != FConnection->Generation()) {
    FStatement.reset();
    FStatement = driver.Prepare(FParsed);
    FStatementGeneration = FConnection->Generation();
  }
  return *FStatement;
}

platform::db::ArgColumns TUniQuery::Arguments(size_t rows) {
  platform::db::ArgColumns args;
  args.Rows = rows;
  args.Columns.reserve(FParsed.Placeholders.size());
  // Each "?" gets the value array of the parameter it names, so a name used twice yields two
  // columns pointing at one array.
  for (size_t idx : FParsed.Placeholders)
    args.Columns.push_back(&FParams[idx].Values());
  return args;
}

void TUniQuery::Release() {
  if (!FCursor && !FStatement) return;
  // Closing a prepared statement tells the server.
  std::unique_lock<std::recursive_mutex> hold;
  if (FConnection) hold = FConnection->Hold();
  Close();
  FStatement.reset();
}

void TUniQuery::Open() {
  auto hold = Held();
  Close();
  platform::db::Statement& st = PreparedStatement();
  // Block fetching opens a cursor with FetchRows; otherwise Execute buffers the whole result
  // unless UniDirectional is set.
  FCursor = UniDirectional && FetchRows > 0 ? st.OpenCursor(Arguments(1), FetchRows)
                                            : st.Execute(Arguments(1), !UniDirectional);
  if (!FCursor) {
    // A statement without a result set has still run, so its count is kept before the error.
    FRowsAffected = st.RowsAffected();
    throw EDatabaseError("Query does not return a result set");
  }
  FFields.clear();
  for (const auto& d : FCursor->Fields()) {
    TField f;
    f.FieldName = d.Name;
    f.DataType = d.Type;
    f.Size = d.Size;
    f.Precision = d.Precision;
    f.Scale = d.Scale;
    f.OriginSchema = d.OriginSchema;
    f.OriginTable = d.OriginTable;
    f.OriginName = d.OriginName;
    f.TableAlias = d.TableAlias;
    FFields.push_back(std::move(f));
  }
  // Reading the first row here means Eof after Open is true only for an empty result.
  Next();
}

void TUniQuery::Close() {
  std::unique_lock<std::recursive_mutex> hold;
  if (FCursor && FConnection) hold = FConnection->Hold();
  FCursor.reset();
  FEof = true;
  FBlock.clear();
  FBlockPos = 0;
  FCursorDone = false;
  FFetchCount = 0;
  FRowsFetched = 0;
}

bool TUniQuery::FetchRow() {
  // Without blocks each call reads one row straight into FRow; FCursorDone stops the cursor from
  // being asked again after it reported the end.
  if (!(UniDirectional && FetchRows > 0)) {
    if (FCursorDone) return false;
    if (FCursor->Fetch(FRow)) {
      ++FRowsFetched;
      return true;
    }
    FCursorDone = true;
    return false;
  }
  // With FetchRows 100 and 250 rows, refills give 100, 100 and 50; the short block sets
  // FCursorDone, so no fourth refill runs and FetchCount ends at 3.
  if (FBlockPos >= FBlock.size()) {
    if (FCursorDone) return false;
    // The next block; its row buffers are reused.
    const size_t want = static_cast<size_t>(FetchRows);
    FBlock.resize(want);
    size_t n = 0;
    while (n < want && FCursor->Fetch(FBlock[n]))
      ++n;
    FBlock.resize(n);
    FBlockPos = 0;
    if (n < want) FCursorDone = true;
    // With 200 rows the third refill gets none: it ends the rows but is not counted as a block.
    if (n > 0) ++FFetchCount;
    FRowsFetched += static_cast<int64_t>(n);
    if (n == 0) return false;
  }
  // Swapping instead of copying hands FRow's old buffers back to the block slot for the next
  // refill.
  FRow.swap(FBlock[FBlockPos++]);
  return true;
}

void TUniQuery::LoadRow() {
  for (size_t i = 0; i < FFields.size(); ++i) {
    auto& cell = FRow[i];
    // A cell holding no value reads as null; a present cell's bytes are moved into the field, so
    // FRow is consumed by loading.
    if (cell)
      FFields[i].SetData(false, std::move(*cell));
    else
      FFields[i].SetData(true, {});
  }
}

void TUniQuery::Next() {
  if (!FCursor) throw EDatabaseError("Query is not open");
  auto hold = Held();
  if (FetchRow()) {
    FEof = false;
    LoadRow();
  } else {
    FEof = true;
    for (auto& f : FFields)
      f.SetData(true, {});
  }
}

TField* TUniQuery::FindField(const std::string& name) {
  for (auto& f : FFields)
    if (strcasecmp(f.FieldName.c_str(), name.c_str()) == 0) return &f;
  return nullptr;
}

TField& TUniQuery::FieldByName(const std::string& name) {
  if (TField* f = FindField(name)) return *f;
  throw EDatabaseError("Field '" + name + "' not found");
}

int64_t TUniQuery::RecordCount() const {
  return FCursor ? FCursor->RowCount() : 0;
}

void TUniQuery::Prepare() {
  auto hold = Held();
  PreparedStatement().PrepareOnServer();
}

void TUniQuery::ExecSQL() {
  auto hold = Held();
  Close();
  platform::db::Statement& st = PreparedStatement();
  // A statement that returns rows is run for its effect; its rows are dropped.
  FCursor = st.Execute(Arguments(1), true);
  FCursor.reset();
  FRowsAffected = st.RowsAffected();
}

size_t TUniQuery::ElementRequestBytes(size_t Element) {
  platform::db::Statement& st = PreparedStatement();
  // With no parameters ValueCount reports 1 whatever the element, so the check is skipped.
  if (Element >= FParams.ValueCount() && FParams.Count() > 0)
    throw EDatabaseError("ElementRequestBytes: element " + std::to_string(Element) +
                         " asked, the parameters hold " + std::to_string(FParams.ValueCount()));
  // Rows is Element + 1 so the columns reach the element asked; for example, element 4 goes with
  // Rows 5.
  return st.RequestBytes(Arguments(Element + 1), Element);
}

void TUniQuery::Execute(size_t iters, std::vector<int64_t>* each) {
  auto hold = Held();
  Close();
  platform::db::Statement& st = PreparedStatement();
  // iters may equal ValueCount: arrays of 10 allow Execute(10) but not Execute(11).
  if (iters > FParams.ValueCount() && FParams.Count() > 0)
    throw EDatabaseError("Execute: " + std::to_string(iters) + " elements asked, the parameters hold " +
                         std::to_string(FParams.ValueCount()));
  platform::db::ArgColumns args = Arguments(iters);
  args.Each = each;
  FRowsAffected = st.ExecuteArray(args);
}
