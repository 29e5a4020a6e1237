#pragma once
// Tells DB2 version 6 servers, on which a record count cannot be taken directly, from newer ones.
// The version is read once per counter.
#include <memory>
#include <optional>
#include <string>

class TUniConnection;
class TUniQuery;

class TDB2RecordCounter {
public:
  TDB2RecordCounter();
  ~TDB2RecordCounter();
  void SetConnection(TUniConnection* connection);
  // The first character of "select VERSIONNUMBER from sysibm.sysversions" is "6".
  bool IsVersion6();

private:
  std::unique_ptr<TUniQuery> FQuery;
  std::optional<std::string> FVersion;
};
