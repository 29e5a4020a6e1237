#include "app/DBConvertObjectFactory.h"

#include "platform/rtl/Exception.h"
#include "source/AccessDateFormatParser.h"
#include "source/DB2DateFormatParser.h"
#include "source/DateFormatParser.h"
#include "source/MsSqlDateFormatParser.h"
#include "source/MysqlDateFormatParser.h"
#include "source/OracleDateFormatParser.h"
#include "source/PostgresDateFormatParser.h"
#include "source/SqliteDateFormatParser.h"

int DBReadFetchRows = 50;
TDBConvertObjectFactory* SourceConvertObjectFactory = nullptr;
TDBConvertObjectFactory* DestConvertObjectFactory = nullptr;

TDBConvertObjectFactory::TMakers& TDBConvertObjectFactory::Makers() {
  static TMakers makers;
  return makers;
}

int TDBConvertObjectFactory::ReaderFetchRows() {
  return DBReadFetchRows >= 1 && DBReadFetchRows <= 65535 ? DBReadFetchRows : 50;
}

std::string TDBConvertObjectFactory::DBWriterClassFor(const std::string& providerName) {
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
  for (const auto& e : table)
    if (dbType == e.type) return e.cls;
  return "TDateFormatParser";
}

TUniDBReader* TDBConvertObjectFactory::CreateDBReader() {
  if (!Makers().NewDBReader) throw Exception("TDBConvertObjectFactory.CreateDBReader Error: TUniDBReader");
  return Makers().NewDBReader(Connection, ReaderFetchRows());
}

TUniDBWriter* TDBConvertObjectFactory::CreateDBWriter() {
  std::string provider =
      Connection && Makers().ProviderName ? Makers().ProviderName(Connection) : std::string();
  std::string cls = DBWriterClassFor(provider);
  if (!Makers().NewDBWriter) throw Exception("TDBConvertObjectFactory.CreateDBWriter Error: " + cls);
  return Makers().NewDBWriter(cls, Connection);
}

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
