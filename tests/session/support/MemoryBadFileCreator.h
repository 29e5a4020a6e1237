#pragma once
// Keeps the bad rows of an item in memory instead of a CSV file.
#include "session/DataReader.h"
#include "session/IBadFileCreator.h"

#include <string>
#include <vector>

class TMemoryBadFileCreator : public IBadFileCreator {
public:
  TDataReader* Reader = nullptr;
  std::string FileName;
  std::vector<std::string> Lines; // one line per bad row, values joined by ","
  bool Started = false;
  bool Ended = false;

  void SetDataReader(TDataReader& R) override;
  void StartCreate() override;
  void WriteBadRow() override;
  void WriteBadText(const std::string& Text) override;
  void EndCreate() override { Ended = true; }
  bool HasRows() const override { return !Lines.empty(); }
  std::string GetFileName() const override { return FileName; }
};

// Every item made while it lives gets a memory bad-file creator; the last one made is Last.
class TMemoryBadFileCreatorScope {
public:
  TMemoryBadFileCreatorScope();
  ~TMemoryBadFileCreatorScope();
  static TMemoryBadFileCreator* Last;
};
