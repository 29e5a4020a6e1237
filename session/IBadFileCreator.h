#pragma once
// What the convert item and the converter need of the writer of the bad-row file of one item.
// The layer that writes CSV files installs the real creator with SetBadFileCreatorCreator.
#include <functional>
#include <memory>
#include <string>

class TDataReader;

class IBadFileCreator {
public:
  virtual ~IBadFileCreator() = default;
  // Takes the file name, the column names and the header setting from the reader.
  virtual void SetDataReader(TDataReader& Reader) = 0;
  virtual void StartCreate() = 0;
  // Appends the reader's current row (the file is created on first use).
  virtual void WriteBadRow() = 0;
  // Appends the failed rows of a batch as given by the writer.
  virtual void WriteBadText(const std::string& Text) = 0;
  // Closes the file; a run without bad rows leaves no file behind.
  virtual void EndCreate() = 0;
  virtual bool HasRows() const = 0;
  virtual std::string GetFileName() const = 0;
  // Why the file could not be created or written in this run, '' while it could. From the
  // failure on, the rows handed to it are not in it (they are not tried again); the rows before
  // it are.
  virtual std::string WriteFailure() const { return ""; }
};

using TBadFileCreatorCreator = std::function<std::unique_ptr<IBadFileCreator>()>;

// An empty function (the start state) makes items without a bad-row file.
void SetBadFileCreatorCreator(TBadFileCreatorCreator Creator);
std::unique_ptr<IBadFileCreator> NewBadFileCreator();
