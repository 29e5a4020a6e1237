#pragma once
// Per database side, the maker of the database reader, the database writer and the date-format
// parser of that side's kind, bound to the side's connection (none for a side without database).
// The caller owns what the Create functions return. The reader, the writers and the date-format
// parsers are made here.
#include "database/DBReadSettings.h"

#include <string>

class TUniConnection;
class TUniDBReader;
class TUniDBWriter;
class TDateFormatParser;

class TDBConvertObjectFactory {
public:
  TUniConnection* Connection = nullptr; // the side's connection, not owned

  void SetConnection(TUniConnection* connection) { Connection = connection; }
  // A new TUniDBReader on the connection, fetching ReaderFetchRows() rows at a time.
  TUniDBReader* CreateDBReader();
  // A new TMysqlWriter when the connection's provider is exactly "MySQL", else a TUniDBWriter;
  // either writes through the factory's connection.
  TUniDBWriter* CreateDBWriter();
  // A new date-format parser for a database kind name (exact letter case).
  static TDateFormatParser* CreateDateFormatParser(const std::string& dbType);

  // The class that CreateDBWriter makes for a provider name.
  static std::string DBWriterClassFor(const std::string& providerName);
  // The class that CreateDateFormatParser makes for a kind name.
  static std::string DateFormatParserClassFor(const std::string& dbType);
  // DBReadFetchRows when it lies in 1..65535, else 50.
  static int ReaderFetchRows();
};

// The application's convert-object factories of the two sides (owned by the application object).
extern TDBConvertObjectFactory* SourceConvertObjectFactory;
extern TDBConvertObjectFactory* DestConvertObjectFactory;
