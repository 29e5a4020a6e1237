#include "database/SqlWriter.h"

#include "database/DBObjectFactory.h"
#include "database/DBWriteExecutor.h"
#include "database/MysqlDBHelper.h"
#include "platform/db/Connection.h"
#include "platform/rtl/StrUtils.h"
#include "session/DataWriter.h"
#include "source/TextFileHelpers.h"

TSqlWriter::TSqlWriter() : SqlCreator(std::make_unique<TSqlCreator>()) {
  SqlCreator->OnWarning = [this](const std::string& Text) { Warn(Text); };
  SqlCreator->RowWhere = [this] { return RowPosition ? RowPosition(RowIndex) : std::string(); };
  // A script cut short would run half a load: it takes the target's name only when complete.
  WholeFileOnly = true;
}

TSqlWriter::~TSqlWriter() = default;

void TSqlWriter::SetTableStruct(TTableStruct& Struct) {
  SqlCreator->SetTableStruct(&Struct);
  TFlatFileWriter::SetTableStruct(Struct);
}

void TSqlWriter::UseFirstColumns(const std::vector<std::string>& SourceNames) {
  if (!TableStruct || IsOpen()) return;
  TableStruct->UseFirstColumns(SourceNames.size());
  FieldNames = TableStruct->FieldNames;
  const std::string Note = TableStruct->FirstColumnsNote(SourceNames);
  if (!Note.empty()) Warn(Note);
}

void TSqlWriter::InitBySourceTableStruct(TTableStruct& Source) {
  TFlatFileWriter::InitBySourceTableStruct(Source);
  SqlCreator->SetNumericColumnsFromTypes(Source.FieldTypes);
}

void TSqlWriter::ReadSourceSample(const TSampleRows& SampleRows) {
  // A table that is known keeps the session's date formats and the columns' types, as the direct
  // load does: only "auto detect" columns are detected from the sample.
  if (TableStruct && !TableStruct->FieldTypes.empty()) {
    TableStruct->DateFormatParser->TakeWarnings();
    TableStruct->ReadSourceSample(SampleRows);
    for (const auto& W : TableStruct->DateFormatParser->TakeWarnings())
      Warn("Warning: " + W);
    return;
  }
  SqlCreator->ReadSourceSample(SampleRows);
}

bool TSqlWriter::IsMysql() const {
  return TableStruct && platform::rtl::LowerCase(TableStruct->DBType).find("mysql") != std::string::npos;
}

void TSqlWriter::BeforeWork() {
  const std::string Name = platform::rtl::Trim(Encoding);
  // Written as the Set Target page first shows it; an encoding no one can name is refused.
  const std::string Canonical = Name.empty() ? std::string(EncodingAnsi) : CanonicalEncodingName(Name);
  if (Canonical.empty())
    throw ERunRefused("Unknown encoding \"" + Name +
                      "\" for the SQL file: use ANSI, UTF-8, UTF-8 + BOM, Unicode or Unicode Big Endian");
  Encoding = Canonical;
  const TLoadType Load = TableStruct ? TableStruct->Load() : TLoadType::Append;
  if (TableStruct) SqlCreator->RefuseGeneratedColumns("no SQL file was written");
  RowIndex = 0;
  PacketLimit = LogonPacketLimit();
  KeyColumn = UsesUpdateKey(Load) ? SqlCreator->UpdateKeyColumn() : -1;
  SqlCreator->ResetNullKeys();
  if (UsesUpdateKey(Load) && KeyColumn < 0)
    throw ERunRefused("Update key '" + TableStruct->UpdateKey + "' is not among the columns of " +
                      SqlCreator->GetQualifiedTableName() + ": no SQL file was written");
  if (EmptiesTableFirst(Load) && IsMysql()) CheckReplace();
  // Values with a zone are written as wall-clock times of the logon session's zone, each with the
  // offset that zone has at its own instant, and the script runs in that zone, named as the
  // session names it ("Europe/Berlin", "SYSTEM", "+01:00"): its TIMESTAMP and DATETIME columns get
  // what the direct load gives them, the values without a zone included. A row with a TIMESTAMP
  // instant that the zone names by no wall-clock time runs in UTC, between two lines that set the
  // session's zone to UTC and back, as in the direct load.
  std::string Zone;
  TUniConnection* Logon = DestDBObjectFactory ? DestDBObjectFactory->GetConnection() : nullptr;
  if (IsMysql() && Logon && Logon->Connected() && Logon->ProviderName() == "MySQL") {
    const auto Session = TMysqlDBHelper::SessionTimeZone(*Logon);
    SqlCreator->DateParser().SetTargetZone(Session);
    SqlCreator->FindUtcRefusal(*Logon);
    Zone = Session->Name();
  }
  StatementTemplate = SqlCreator->BuildSqlTemplate();
  StatementTemplate.Begin();
  RowIndex = 0;
  OpenFile();
  // The script reads its values as strictly as the direct load does: a value that does not fit
  // fails instead of arriving changed. Its texts are escaped with backslashes, so a server in
  // NO_BACKSLASH_ESCAPES mode reads them so too for the script. The session's own mode comes back
  // at the end.
  // The texts are UTF-8 whatever the client's default character set is.
  if (IsMysql() && OutputEncodingOf(Encoding) != TOutputEncoding::Utf16Le &&
      OutputEncodingOf(Encoding) != TOutputEncoding::Utf16Be)
    WriteText("set names utf8mb4;\r\n");
  if (IsMysql())
    WriteText("set @tabulon_sql_mode = @@session.sql_mode;\r\nset session sql_mode = " +
              std::string(TMysqlDBHelper::StrictEscapingModeSql()) + ";\r\n");
  if (!Zone.empty())
    WriteText("set @tabulon_time_zone = @@session.time_zone;\r\nset session time_zone = " +
              TMysqlDBHelper::ModeFreeLiteral(Zone) + ";\r\n");
  ZoneSet = !Zone.empty();
  // The rows are one transaction: a statement that fails stops the client (unless --force) and
  // the table is left as it was, so running the mended script again applies nothing twice.
  if (IsMysql()) WriteText("start transaction;\r\n");
  if (EmptiesTableFirst(Load)) WriteText(SqlCreator->BuildDeleteSql() + ";\r\n");
}

uint64_t TSqlWriter::LogonPacketLimit() const {
  TUniConnection* Logon = DestDBObjectFactory ? DestDBObjectFactory->GetConnection() : nullptr;
  return IsMysql() && Logon && Logon->Connected() && Logon->ProviderName() == "MySQL"
             ? Logon->ServerPacketLimit()
             : 0;
}

void TSqlWriter::CheckReplace() {
  TUniConnection* Logon = DestDBObjectFactory ? DestDBObjectFactory->GetConnection() : nullptr;
  const std::string Table = SqlCreator->GetQualifiedTableName();
  if (!Logon || !Logon->Connected() || Logon->ProviderName() != "MySQL") {
    Warn("Warning: no connection to look up the tables that follow " + Table +
         " by foreign keys: where one says ON DELETE CASCADE or SET NULL, the script's Replace deletes "
         "or changes its rows");
    return;
  }
  const std::string Names =
      TMysqlDBHelper::TablesEmptyingWouldChange(*Logon, TableStruct->SchemaName, TableStruct->TableName);
  if (!Names.empty())
    throw ERunRefused("Replace would empty " + Table + ", and the foreign keys of " + Names +
                      " would delete or change their rows with it: no SQL file was written");
}

void TSqlWriter::DiscardUnsent() {
  const bool Dropped = IsOpen() && TargetUntouched();
  TFlatFileWriter::DiscardUnsent();
  if (Dropped)
    Warn("The SQL file \"" + FileName +
         "\" is not written: the run stopped before its end, and a part of a script would run a part of "
         "the load. A file of that name is left as it was.");
}

void TSqlWriter::AfterWork() {
  for (const auto& Line : SqlCreator->TakeRoundingReport())
    Warn(Line);
  const std::string NullKeys = SqlCreator->NullKeyReport();
  if (!NullKeys.empty()) Warn(NullKeys);
  if (IsOpen() && IsMysql()) WriteText("commit;\r\n");
  if (IsOpen() && IsMysql()) WriteText("set session sql_mode = @tabulon_sql_mode;\r\n");
  if (IsOpen() && ZoneSet) WriteText("set session time_zone = @tabulon_time_zone;\r\n");
  TFlatFileWriter::AfterWork();
}

void TSqlWriter::BeginRow() {
  StatementTemplate.Begin();
}

void TSqlWriter::SetValue(int I, const std::string& Value) {
  StatementTemplate.Set(I, Value);
}

void TSqlWriter::SetCellValue(int I, const std::string& Value, const TCellValue& Held) {
  StatementTemplate.SetHeld(I, Value, Held);
}

void TSqlWriter::Write() {
  std::string Statement = StatementTemplate.Render();
  // The mariadb client sends each statement as one request (its command byte and the text): one
  // that the server refuses drops the connection, and the script's transaction with it. Such a
  // row fails on its own, as in the direct load, so that the script gives the same table.
  const size_t Bytes = Statement.size() + 1;
  if (PacketLimit > 0 && Bytes >= PacketLimit) {
    std::string Where = RowPosition ? RowPosition(RowIndex) : std::string();
    if (Where.empty()) Where = "The row at index " + std::to_string(RowIndex);
    throw ERowRefused(TooBigRowText(Where, Bytes, PacketLimit, "it is not written to the script"));
  }
  const int Row = RowIndex++;
  if (KeyColumn >= 0 && StatementTemplate.IsNullAt(KeyColumn))
    SqlCreator->NoteNullKey(RowPosition ? RowPosition(Row) : std::string());
  Statement += ";\r\n";
  if (StatementTemplate.InUtc())
    Statement = TSqlCreator::UtcZoneSql() + ";\r\n" + Statement + SqlCreator->SessionZoneSql() + ";\r\n";
  WriteText(Statement);
}
