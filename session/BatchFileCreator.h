#pragma once
// Makes batch files for saved sessions. The dialog that asks for the three file names belongs to
// the windows; this is the part that opens it.
#include <memory>
#include <string>

class TBatchOptions;

// What the creator needs of a batch-file dialog.
class IBatchFileDialog {
public:
  virtual ~IBatchFileDialog() = default;
  // Puts the name into the session-file field and derives the other two names.
  virtual void SetSessionFile(const std::string& SessionFile) = 0;
  // Shows the dialog modally; true when a batch file was made.
  virtual bool Execute() = 0;
};

class TBatchFileCreator {
public:
  TBatchFileCreator() = default;
  TBatchFileCreator(const TBatchFileCreator&) = delete;
  TBatchFileCreator& operator=(const TBatchFileCreator&) = delete;
  virtual ~TBatchFileCreator() = default;
  virtual std::unique_ptr<IBatchFileDialog> CreateDialog() = 0;
  bool ShowDialog();
  bool ShowDialogForSession(const std::string& SessionFile);
};
