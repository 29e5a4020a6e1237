#pragma once
// Lists the files of a folder that match one file mask ("*.*", "*.xls", "sales_*.csv"),
// optionally with the files of every sub-folder after those of their parent. The N-to-1 import
// reads the set of workbooks it converts from here.
#include <string>
#include <unordered_set>
#include <vector>

class TFolderScanner {
public:
  std::string Folder;           // ends with '/' once scanned
  std::string FileMask = "*.*"; // patterns with '*' and '?', several joined by ';'
  bool Recursive = false;
  int FileCount = 0;
  std::string FirstFile;                     // full path of the first non-empty file found
  std::vector<std::string> Files;            // full paths, in scan order
  std::vector<std::string> SkippedLockFiles; // Office lock files ("~$name.xlsx") left out

  void SetFolder(const std::string& Value) { Folder = Value; }
  void SetFileMask(const std::string& Value) { FileMask = Value; }
  void SetRecursive(bool Value) { Recursive = Value; }
  void Reset();
  // Adds to what earlier scans found; call Reset first for a fresh list. Within a folder the
  // names come in byte order so that the set and its first file do not depend on the file
  // system. A folder that cannot be read adds nothing.
  void Scan();

  // The mask's wildcard test on a name (letter case ignored, a trailing ".*" also matches a
  // name without extension); the extension test of Scan comes on top of it.
  static bool MatchesMask(const std::string& Name, const std::string& Mask);

private:
  void ScanFolder(const std::string& Dir, std::unordered_set<std::string>& Visited);
};
