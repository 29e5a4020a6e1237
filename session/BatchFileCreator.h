#pragma once
// Makes batch files for saved sessions. The dialog that asks for the three file names belongs to
// the windows; this is the part that opens it and the behaviour of its buttons.
#include <functional>
#include <memory>
#include <string>

class TBatchOptions;
class TLogonOption;

// What the creator needs of a batch-file dialog.
class IBatchFileDialog {
public:
  virtual ~IBatchFileDialog() = default;
  // Puts the name into the session-file field and derives the other two names.
  virtual void SetSessionFile(const std::string& SessionFile) = 0;
  // Shows the dialog modally; true when a batch file was made.
  virtual bool Execute() = 0;
};

// The batch-file dialog apart from its window: the three names it edits and what its OK,
// schedule and cancel buttons do. The window's dialog derives from it and shows the names in
// its edits; without windows, Execute presses OK on the names as they are.
class TBatchFileCreateDlg : public IBatchFileDialog {
public:
  explicit TBatchFileCreateDlg(std::unique_ptr<TBatchOptions> AOptions);
  ~TBatchFileCreateDlg() override;

  // The contents of the three file-name edits.
  std::string SessionFile, LogFile, BatchFile;
  // The edits' file filters, in the "Description (*.ext)|*.ext" form of the session file setting.
  std::string SessionFileFilter, LogFileFilter = "Log Files (*.log)|*.log", BatchFileFilter;
  bool Created = false; // a batch file was made

  TBatchOptions& GetOptions() { return *Options; }

  void SetSessionFile(const std::string& ASessionFile) override;
  virtual void InitFileFilters();
  bool Execute() override;

  // The OK button: validates the options (the reason is shown and nothing is written when that
  // fails), writes the batch file and tells its name. True when the dialog may close.
  bool OkPressed();
  // The schedule button: as OK without the message, then hands the batch file to the scheduler
  // program of the settings; Created tells whether that ran and ended with status 0.
  bool SchedulePressed();
  void CancelPressed() { Created = false; }

protected:
  // Copies the names into the options, validates them and writes the batch file; false (after
  // showing the reason) when validation fails.
  bool WriteFromEdits();
  // Runs Program with the single argument Argument and waits; true when it ended with status 0.
  // Never through a shell, so no file name can become a command.
  virtual bool RunScheduler(const std::string& Program, const std::string& Argument);

private:
  std::unique_ptr<TBatchOptions> Options;
  std::string Ext; // the session file's extension, with its dot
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
  // Stores the logons a run of the session needs in the saved session file, so that the
  // command line runs it as the window did; none here.
  virtual void SaveLogons(const std::string& SessionFile) { (void)SessionFile; }
};

// The window run installs the maker of its batch-file dialog, which takes over the options;
// without one the dialog is a TBatchFileCreateDlg.
using TBatchFileDialogMaker =
    std::function<std::unique_ptr<IBatchFileDialog>(std::unique_ptr<TBatchOptions>)>;
void SetBatchFileDialogMaker(TBatchFileDialogMaker Maker);
std::unique_ptr<IBatchFileDialog> NewBatchFileDialog(std::unique_ptr<TBatchOptions> Options);

// The creator of this program: its batch files carry the session under the key "session" and
// store the logons of both database sides in the session file first.
class TLogonBatchFileCreator : public TBatchFileCreator {
public:
  // The logon options are asked for each time a dialog is made: the user may have logged on to
  // another server since the start.
  using TLogonGetter = std::function<TLogonOption*()>;
  TLogonBatchFileCreator(TLogonGetter ASourceLogon, TLogonGetter ATargetLogon);
  std::unique_ptr<IBatchFileDialog> CreateDialog() override;
  // [SourceDB] and [TargetDB] of the logons in use; a password only when its logon saves it.
  void SaveLogons(const std::string& SessionFile) override;

private:
  TLogonGetter SourceLogon, TargetLogon;
};
