#pragma once
// What every reader of a source file shares: the checked file name, the field names, an optional
// extra column "FileName" with the file's name, the source description, the name of the bad-row
// file, and a one-time debug log of the file's details.
#include "session/DataReader.h"

#include <string>
#include <vector>

class TFileReader : public TDataReader {
public:
  bool FileNameAsColumn = false;   // one more column, "FileName", after the file's own columns
  bool WithoutFileExt = false;     // that column's value has no extension
  bool LineCountEstimated = false; // LineCount is an estimate (large file)
  int LineCount = 0;               // filled only when NeedLineCount
  std::string FileName;
  std::vector<std::string> FieldNames; // the file's own field names

  // Raises "Can not find file: " or "The file is empty: " + path.
  void SetFileName(const std::string& Path);
  int GetFieldCount() override;
  std::string GetFieldName(int I) override;
  std::string GetValue(int I) override;
  std::string GetSourceDesc() override;
  // The source path with "_bad.csv" in place of its extension: the bad-row file is CSV whatever
  // the source's kind.
  std::string GetBadFileName() override;

  virtual bool NeedLogFileText() { return true; }
  virtual bool NeedLineCount() { return true; }
  // Column I of the file's own columns in the current row.
  virtual std::string GetFileValue(int I) = 0;

  // Writes the file's name, size (and line count and preview when wanted) to the debug log, once
  // per file and process.
  void LogFileInfo();
};
