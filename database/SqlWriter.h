#pragma once
// Writes the rows of a table destination as a SQL script instead of loading them: for each row
// the statement of the load type with the row's values as SQL literals ("delete from" first for
// Replace), all in one transaction, so that a script the client stops part way leaves a
// transactional table as it was. Statements end with ";" and CR LF. The file, its encoding,
// byte-order mark and the ".bak" of a previous file are the flat-file writer's; the script takes
// its name only when complete (a stopped or killed run leaves the previous one). A row whose
// statement is bigger than the logon's server takes in one request (its max_allowed_packet) is
// not written: it fails on its own, as in the direct load. The script runs in the logon session's
// time zone; a row with a TIMESTAMP instant that zone names by no wall-clock time is written
// between two lines that set the session's zone to UTC and back (TSqlCreator::ZonedDateInto).
#include "database/SqlCreator.h"
#include "source/FileWriter.h"

#include <cstdint>
#include <memory>
#include <string>

class TSqlWriter : public TFlatFileWriter {
public:
  TSqlWriter();
  ~TSqlWriter() override;

  TSqlTemplate StatementTemplate;
  std::unique_ptr<TSqlCreator> SqlCreator;

  void SetTableStruct(TTableStruct& Struct) override;
  void InitBySourceTableStruct(TTableStruct& Source) override;
  void UseFirstColumns(const std::vector<std::string>& SourceNames) override;
  bool NeedReadSourceSample() override { return true; }
  void ReadSourceSample(const TSampleRows& SampleRows) override;
  void BeforeWork() override;
  void BeginRow() override;
  void SetValue(int I, const std::string& Value) override;
  TCellValueUse CellValueUse(int I) override { return SqlCreator->CellValueUseAt(I, true); }
  void SetCellValue(int I, const std::string& Value, const TCellValue& Held) override;
  void Write() override;
  void AfterWork() override;
  void DiscardUnsent() override;

private:
  // Raises ERunRefused when the script's Replace would empty a table that other tables follow
  // with ON DELETE CASCADE or SET NULL, as the direct load refuses it.
  void CheckReplace();
  bool IsMysql() const;
  bool ZoneSet = false;
  int RowIndex = 0; // the rows written since BeforeWork, as RowPosition numbers them
  // The size of a request that the logon's server refuses (its max_allowed_packet; 0: unknown):
  // a row whose statement reaches it is not written.
  uint64_t PacketLimit = 0;
  uint64_t LogonPacketLimit() const;
  int KeyColumn = -1; // the update key's column, of an Update or Upsert
};
