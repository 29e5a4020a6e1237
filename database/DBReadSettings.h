#pragma once
// How many rows a database reader takes from the server at a time: config.ini [DBRead]
// ReadBuffer (older versions kept it in [Unload]), read once when the program starts.

#include <string>

// Rows per fetch of database readers (50 until the settings are read).
extern int DBReadFetchRows;

class TDBReadSettings {
public:
  // DBReadFetchRows := the setting of the config.ini in the per-user folder.
  static void Load();
  // The setting of that file: [DBRead] ReadBuffer, default 50; when that gives exactly 50, the
  // same key of [Unload]. 50 when the file does not exist.
  static int ReadFetchRows(const std::string& configIniFileName);
};
