#pragma once
// Saving a session under a name the user chooses, optionally followed by a batch file. The
// dialog itself belongs to the windows; it reaches this code through ISessionSaveDialog.
#include <string>

class TTaskSession;

class ISessionSaveDialog {
public:
  virtual ~ISessionSaveDialog() = default;
  // Presets: the file name, the file filter and default extension, the description line.
  virtual void Preset(const std::string& FileName, const std::string& Filter, const std::string& DefaultExt,
                      const std::string& Description) = 0;
  // Shows the dialog modally; true when the user chose to save (OK or save-and-batch).
  virtual bool Execute() = 0;
  virtual std::string GetFileName() = 0;
  // True when the user also asked for a batch file.
  virtual bool GetMakeBatch() = 0;
};

class TSessionSaver {
public:
  explicit TSessionSaver(TTaskSession* ASession) : Session(ASession) {}
  TTaskSession* Session; // not owned
  bool MakeBatch = false;
  // Runs the dialog and saves the session under the chosen name; true when it was saved.
  bool SaveWithDialog(ISessionSaveDialog& Dialog);
};

// Completes the name that the user typed: a bare name (no folder) gets its spaces turned into
// "_" and the per-user configuration folder in front, a name without extension the default
// extension; the file is created empty when it does not exist. Returns the message to show
// when the name cannot be used, empty when it can (Name then holds the completed name).
std::string ValidateSessionFileName(std::string& Name, const std::string& DefaultExt);
