#pragma once
// Every message box, question, input box and file or folder dialog of the program goes through
// one prompter. The window run installs one that shows Qt dialogs; tests install a scripted one
// so that they answer the questions and nothing ever blocks; a run without windows keeps the
// default, which answers every question with its default button and logs the question.
#include <deque>
#include <functional>
#include <string>
#include <vector>

enum class TPromptKind { Information, Warning, Error, Confirmation };

enum class TPromptButton { None, Ok, Cancel, Yes, No, YesToAll, NoToAll, Abort, Retry, Ignore };

// What the caller asks. Texts are shown as plain text, never as rich text: they may hold file
// names, cell values or server messages.
struct TPromptRequest {
  TPromptKind Kind = TPromptKind::Information;
  std::string Caption;
  std::string Text;
  std::vector<TPromptButton> Buttons{TPromptButton::Ok};
  TPromptButton DefaultButton = TPromptButton::Ok;
};

enum class TFileDialogKind { Open, Save, Folder };

struct TFileDialogRequest {
  TFileDialogKind Kind = TFileDialogKind::Open;
  std::string Caption;
  std::string Filter;      // "Session files (*.xlf);;All files (*)", the Qt filter syntax
  std::string DefaultExt;  // added to a saved name without extension, without the dot
  std::string InitialPath; // file or folder the dialog starts with
};

class IPrompter {
public:
  virtual ~IPrompter() = default;
  virtual TPromptButton Ask(const TPromptRequest& request) = 0;
  // False when the user cancelled; Value holds the initial text on entry.
  virtual bool InputText(const std::string& caption, const std::string& label, std::string& value,
                         bool secret = false) = 0;
  // False when the user cancelled; Path is the chosen file or folder.
  virtual bool ChoosePath(const TFileDialogRequest& request, std::string& path) = 0;
};

// The process's prompter; never null. SetPrompter(nullptr) restores the unattended default.
IPrompter& Prompter();
void SetPrompter(IPrompter* prompter);

// Short forms of the common questions.
void ShowMessage(const std::string& text, TPromptKind kind = TPromptKind::Information,
                 const std::string& caption = {});
// Yes/No question; true for Yes.
bool AskYesNo(const std::string& text, const std::string& caption = {},
              TPromptButton defaultButton = TPromptButton::Yes);

// Answers the program's questions from a script: each call takes the next answer of its kind.
// A question with no answer left fails the test loudly (an exception), it never blocks.
class TScriptedPrompter : public IPrompter {
public:
  std::deque<TPromptButton> Answers;
  std::deque<std::pair<bool, std::string>> Inputs; // (accepted, text)
  std::deque<std::pair<bool, std::string>> Paths;  // (accepted, path)
  // Every request in the order asked, for the test to check what was shown.
  std::vector<TPromptRequest> Asked;
  std::vector<std::string> InputLabels;
  std::vector<TFileDialogRequest> PathRequests;

  TPromptButton Ask(const TPromptRequest& request) override;
  bool InputText(const std::string& caption, const std::string& label, std::string& value,
                 bool secret = false) override;
  bool ChoosePath(const TFileDialogRequest& request, std::string& path) override;
};

// Installs a prompter for the lifetime of the object (tests).
class TPrompterScope {
public:
  explicit TPrompterScope(IPrompter& prompter);
  ~TPrompterScope();
  TPrompterScope(const TPrompterScope&) = delete;
  TPrompterScope& operator=(const TPrompterScope&) = delete;

private:
  IPrompter* Previous;
};
