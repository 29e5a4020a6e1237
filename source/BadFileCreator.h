#pragma once
// The bad-row file of one convert item: a CSV file (UTF-8 with byte-order mark, CR LF line
// ends) in the per-user configuration folder that receives the rows the converter could not
// convert or write, so that they can be corrected and imported again. The file is created at
// the first failed row and stays open, as one stream, until the end of the run.
//
// A file that cannot be created or written (no writable folder, a full disk, a size limit) does
// not end the run: the failure is kept (WriteFailure), the file keeps the whole rows written
// before it (a row cut short is taken off again), and the later rows of the run are not tried;
// the converter names them in the log.
#include "session/IBadFileCreator.h"
#include "source/TxtWriter.h"

#include <memory>
#include <string>
#include <vector>

class TBadFileCreator : public IBadFileCreator {
public:
  TBadFileCreator();
  TBadFileCreator(const TBadFileCreator&) = delete;
  TBadFileCreator& operator=(const TBadFileCreator&) = delete;
  ~TBadFileCreator() override;

  std::string FileName;
  bool HasBadRows = false;
  bool Opened = false;
  TDataReader* Reader = nullptr; // not owned
  std::unique_ptr<TTxtWriter> Writer;
  int FieldCount = 0;

  void SetDataReader(TDataReader& AReader) override;
  void StartCreate() override;
  void WriteBadRow() override;
  void WriteBadText(const std::string& Text) override;
  void EndCreate() override;
  bool HasRows() const override { return HasBadRows; }
  std::string GetFileName() const override { return FileName; }
  std::string WriteFailure() const override { return Failure; }

  void OpenFile();
  void ResolveFileName();
  void CloseFile();
  void DeleteIfEmpty();

private:
  // Runs Put (a write of one row or text) so that a failure ends the file's writing instead of
  // the run.
  template <class TPut> void Keep(TPut Put);
  bool CreatedThisRun = false;
  std::string Failure;
};

// The name in the configuration folder (ConfigDir, with its trailing '/') of the bad-row file
// that a reader proposes. A name without a folder, or already in ConfigDir, keeps its file
// name; any other gets a tag of its full path before the extension, so that sources with the
// same file name in different folders never share (and never overwrite) one bad-row file.
std::string BadFileNameInFolder(const std::string& Proposed, const std::string& ConfigDir);
