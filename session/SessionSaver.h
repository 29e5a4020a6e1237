#pragma once
// Saving a session under a name the user chooses, optionally followed by a batch file. The
// dialog itself belongs to the windows; it reaches this code through ISessionSaveDialog.
#include <functional>
#include <memory>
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
  // False for an empty or unchanged session (nothing is asked then); otherwise asks
  // "Save changed session now?" with the session's name and answers true for Yes.
  bool AskSaveChanges();
  // Runs the dialog and saves the session under the chosen name; true when it was saved.
  bool SaveWithDialog(ISessionSaveDialog& Dialog);
};

// The window run installs the maker of its save-session dialog; without one the file name is
// asked for through the prompter's file dialog (no batch file is offered then).
using TSessionSaveDialogMaker = std::function<std::unique_ptr<ISessionSaveDialog>()>;
void SetSessionSaveDialogMaker(TSessionSaveDialogMaker Maker);
std::unique_ptr<ISessionSaveDialog> NewSessionSaveDialog();

// A save-session dialog made of the prompter's file dialog: a name that cannot be used is
// refused with its reason and asked for again, until the user cancels.
class TPromptSessionSaveDialog : public ISessionSaveDialog {
public:
  void Preset(const std::string& FileName, const std::string& Filter, const std::string& DefaultExt,
              const std::string& Description) override;
  bool Execute() override;
  std::string GetFileName() override { return FileName; }
  bool GetMakeBatch() override { return false; }

private:
  std::string FileName, Filter, DefaultExt, Description;
};

// "Name (*.a,*.b)|*.a;*.b|All (*.*)|*.*" (the session file setting's form) in the file
// dialog's "Name (*.a *.b);;All (*)" form: the patterns come from the pattern part.
std::string FileFilterForPrompter(const std::string& Filter);

// Completes the name that the user typed: a bare name (no folder) gets its spaces turned into
// "_" and the per-user configuration folder in front, a name without extension the default
// extension; the file is created empty when it does not exist. Returns the message to show
// when the name cannot be used, empty when it can (Name then holds the completed name).
std::string ValidateSessionFileName(std::string& Name, const std::string& DefaultExt);
