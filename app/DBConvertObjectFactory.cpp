/*
 * Builds the reader, writer and date-format parser for one database side. A class-name string is
 * chosen first (by provider name for writers, by database kind for parsers), and then the matching
 * object is created; the caller owns each object it receives. Readers and writers use the
 * connection set on the factory.
 */
#include "app/DBConvertObjectFactory.h"

#include "database/UniDBReader.h"
#include "database/UniDBWriter.h"
#include "platform/db/Connection.h"
#include "platform/rtl/Exception.h"
#include "source/AccessDateFormatParser.h"
#include "source/DB2DateFormatParser.h"
#include "source/DateFormatParser.h"
#include "source/MsSqlDateFormatParser.h"
#include "source/MysqlDateFormatParser.h"
#include "source/OracleDateFormatParser.h"
#include "source/PostgresDateFormatParser.h"
#include "source/SqliteDateFormatParser.h"

// Set and cleared by TDBConvertApp::CreateDBObjects and FreeDBObjects.
TDBConvertObjectFactory* SourceConvertObjectFactory = nullptr;
TDBConvertObjectFactory* DestConvertObjectFactory = nullptr;

int TDBConvertObjectFactory::ReaderFetchRows() {
  // Accepts only values from 1 to 65535; for example, 0 or 100000 gives 50.
  return DBReadFetchRows >= 1 && DBReadFetchRows <= 65535 ? DBReadFetchRows : 50;
}

std::string TDBConvertObjectFactory::DBWriterClassFor(const std::string& providerName) {
  // Only the exact provider name "MySQL" selects the MySQL writer.
  return providerName == "MySQL" ? "TMysqlWriter" : "TUniDBWriter";
}

std::string TDBConvertObjectFactory::DateFormatParserClassFor(const std::string& dbType) {
  static const struct {
    const char* type;
    const char* cls;
  } table[] = {{"Access", "TAccessDateFormatParser"},    {"DB2", "TDB2DateFormatParser"},
               {"DBF", "TDBFDateFormatParser"},          {"MySQL", "TMysqlDateFormatParser"},
               {"Oracle", "TOracleDateFormatParser"},    {"PostgreSQL", "TPostgresDateFormatParser"},
               {"SQL Server", "TMsSqlDateFormatParser"}, {"SQLite", "TSqliteDateFormatParser"},
               {"Redshift", "TRedshiftDateFormatParser"}};
  // The match is exact and case-sensitive; any other kind gets the generic parser.
  for (const auto& e : table)
    if (dbType == e.type) return e.cls;
  return "TDateFormatParser";
}

TUniDBReader* TDBConvertObjectFactory::CreateDBReader() {
  auto* reader = new TUniDBReader();
  reader->SetConnection(Connection);
  reader->SetFetchRows(ReaderFetchRows());
  return reader;
}

TUniDBWriter* TDBConvertObjectFactory::CreateDBWriter() {
  // Without a connection the provider is empty, so the generic writer is created.
  const std::string provider = Connection ? Connection->ProviderName() : std::string();
  TUniDBWriter* writer = DBWriterClassFor(provider) == "TMysqlWriter" ? new TMysqlWriter : new TUniDBWriter;
  writer->SetConnection(Connection);
  return writer;
}

// A kind added to the table needs a branch here as well, or it falls through to the generic
// parser.
TDateFormatParser* TDBConvertObjectFactory::CreateDateFormatParser(const std::string& dbType) {
  const std::string cls = DateFormatParserClassFor(dbType);
  if (cls == "TMysqlDateFormatParser") return new TMysqlDateFormatParser();
  if (cls == "TAccessDateFormatParser") return new TAccessDateFormatParser();
  if (cls == "TDBFDateFormatParser") return new TDBFDateFormatParser();
  if (cls == "TDB2DateFormatParser") return new TDB2DateFormatParser();
  if (cls == "TOracleDateFormatParser") return new TOracleDateFormatParser();
  if (cls == "TPostgresDateFormatParser") return new TPostgresDateFormatParser();
  if (cls == "TMsSqlDateFormatParser") return new TMsSqlDateFormatParser();
  if (cls == "TSqliteDateFormatParser") return new TSqliteDateFormatParser();
  if (cls == "TRedshiftDateFormatParser") return new TRedshiftDateFormatParser();
  return new TDateFormatParser();
}
