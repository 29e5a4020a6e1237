/*
 * Reads the server's version number through one query the counter owns, and keeps it until the
 * connection changes.
 */
#include "database/DB2RecordCounter.h"

#include "platform/db/Query.h"

TDB2RecordCounter::TDB2RecordCounter() : FQuery(std::make_unique<TUniQuery>()) {}
TDB2RecordCounter::~TDB2RecordCounter() = default;

void TDB2RecordCounter::SetConnection(TUniConnection* connection) {
  FQuery->SetConnection(connection);
  // A new connection may lead to a different server, so the stored version is dropped.
  FVersion.reset();
}

bool TDB2RecordCounter::IsVersion6() {
  if (!FVersion) {
    FQuery->SetSQL("select VERSIONNUMBER from sysibm.sysversions");
    FQuery->Open();
    // When there is no row, an empty text is stored, and that counts as not version 6.
    FVersion = FQuery->Eof() ? std::string() : FQuery->Fields(0).AsString();
    FQuery->Close();
  }
  return !FVersion->empty() && (*FVersion)[0] == '6';
}
