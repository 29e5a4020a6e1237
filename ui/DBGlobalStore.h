#pragma once
// What the windows ask about the application's two database sides.
#include <string>

class TDBObjectFactory;

class TDBGlobalStore {
public:
  // True when both sides have a factory and they are different objects.
  static bool SourceDiffersFromDest();
  // "DB Type: <kind>", a line break and "Version: <server version>" for a connected side;
  // empty when the side has no factory or is not connected.
  static std::string GetSourceDBInfo();
  static std::string GetDestDBInfo();
  static std::string GetDBInfo(TDBObjectFactory* factory);
};
