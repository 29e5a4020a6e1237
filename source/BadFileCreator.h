#pragma once
// The bad-row file of one convert item: a CSV file (UTF-8 with byte-order mark, CR LF line
// ends) in the per-user configuration folder that receives the rows the converter could not
// convert or write, so that they can be corrected and imported again. The file is created at
// the first failed row; a run without failed rows removes a stale file of that name.
#include "session/IBadFileCreator.h"

#include <cstdio>
#include <string>
#include <vector>

class TBadFileCreator : public IBadFileCreator {
public:
  TBadFileCreator() = default;
  TBadFileCreator(const TBadFileCreator&) = delete;
  TBadFileCreator& operator=(const TBadFileCreator&) = delete;
  ~TBadFileCreator() override;

  std::string FileName;
  bool HasBadRows = false;
  bool Opened = false;
  TDataReader* Reader = nullptr; // not owned
  int FieldCount = 0;
  bool Header = false;
  std::vector<std::string> FieldNames;

  void SetDataReader(TDataReader& AReader) override;
  void StartCreate() override { HasBadRows = false; }
  void WriteBadRow() override;
  void WriteBadText(const std::string& Text) override;
  void EndCreate() override;
  bool HasRows() const override { return HasBadRows; }
  std::string GetFileName() const override { return FileName; }

  void OpenFile();
  void ResolveFileName();
  void CloseFile();
  void DeleteIfEmpty();

private:
  void Put(const std::string& Text);
  std::FILE* File = nullptr;
};

// A field of a bad row: in double quotes, inner quotes doubled, CR turned into a blank, LF
// removed.
std::string QuoteBadValue(const std::string& Value);
