/*
 * Answers questions about the two global factories: whether source and target differ, and a
 * two-line description of a connected side built from its type and server version.
 */
#include "ui/DBGlobalStore.h"

#include "database/DBObjectFactory.h"
#include "platform/db/Connection.h"
#include "platform/rtl/Exception.h"

#include <exception>
#include <new>

bool TDBGlobalStore::SourceDiffersFromDest() {
  return SourceDBObjectFactory && DestDBObjectFactory && SourceDBObjectFactory != DestDBObjectFactory;
}

std::string TDBGlobalStore::GetDBInfo(TDBObjectFactory* factory) {
  if (!factory) return std::string();
  TUniConnection* c = factory->GetConnection();
  if (!c || !c->Connected()) return std::string();
  std::string version;
  // A failing version query gives empty text rather than an error, except out-of-memory, which is
  // rethrown.
  try {
    version = c->GetServerVersion();
  } catch (const std::exception& Caught) {
    RethrowIfOutOfMemory(Caught);
    return std::string();
  }
  // An empty version counts as no information, so the side is left out, as if it were not
  // connected.
  if (version.empty()) return std::string();
  return "DB Type: " + factory->GetDBType() + "\r\nVersion: " + version;
}

std::string TDBGlobalStore::GetSourceDBInfo() {
  return GetDBInfo(SourceDBObjectFactory);
}
std::string TDBGlobalStore::GetDestDBInfo() {
  return GetDBInfo(DestDBObjectFactory);
}
