#pragma once
// What a batch file is made of: the session file it runs, the log file of the run and the file
// of the script itself. The script is a POSIX shell script of three lines: the interpreter, a
// change to the program folder, and the program with the session and logfile parameters, every
// value single-quoted so that no file name can run a command.
#include <string>

class TLogonOption;

class TBatchOptions {
public:
  TBatchOptions() = default;
  TBatchOptions(const TBatchOptions&) = delete;
  TBatchOptions& operator=(const TBatchOptions&) = delete;
  virtual ~TBatchOptions() = default;

  std::string Key = "session";
  std::string SessionFile;
  std::string LogFile;
  std::string BatchFile;
  std::string ErrorMessage;
  // The program that the script starts; empty: this process's executable.
  std::string ProgramPath;

  virtual bool Validate();
  // Writes the script (replacing an existing file at once, never leaving half of one).
  virtual void WriteBatchFile();
  // The three lines of the script.
  std::string BuildBatchText() const;
  // Why the script will not be able to do its work although it was written (empty: no reason).
  virtual std::string GetRunWarning() const { return {}; }
};

class TLogonBatchOptions : public TBatchOptions {
public:
  TLogonOption* SourceLogon = nullptr; // not owned, may be absent
  TLogonOption* TargetLogon = nullptr; // not owned, may be absent
  bool Validate() override;
  // Stores the logons in the session file (sections "SourceDB" and "TargetDB") first.
  void WriteBatchFile() override;
  // A logon whose password was not saved: the script cannot log on with it.
  std::string GetRunWarning() const override;
};

// Stores the logons (either may be absent) in the session file's sections "SourceDB" and
// "TargetDB", which the command line logs on with.
void SaveSessionLogons(const std::string& SessionFile, TLogonOption* SourceLogon, TLogonOption* TargetLogon);

// The text in single quotes for a POSIX shell, every ' written as '\''.
std::string ShellQuote(const std::string& Text);
// The log-file and batch-file names that go with a session file: its extension (the one at the
// end of the name; none: nothing) replaced by ".log" and ".sh".
void DeriveBatchFileNames(const std::string& SessionFile, std::string& LogFile, std::string& BatchFile);
