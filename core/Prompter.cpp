/*
 * Routes every dialog through the process-wide pointer Current. When Current is null, the
 * unattended prompter, a function-local static, answers instead. ShowMessage and AskYesNo only
 * build requests and pass them on. TScriptedPrompter pops scripted answers in order, and
 * TPrompterScope swaps Current for its own lifetime.
 */
#include "core/Prompter.h"

#include "core/Log.h"

#include <stdexcept>

namespace {

// A run without windows has nobody to ask: the default answer stands, and the question is kept
// in the log so that the run's reader sees what was decided.
class TUnattendedPrompter : public IPrompter {
public:
  TPromptButton Ask(const TPromptRequest& request) override {
    TLog::GetGlobalLogger()->Info("Question answered by default: " + request.Text);
    // With AskYesNo's default of Yes, an unattended run therefore answers true.
    return request.DefaultButton;
  }
  // The value is left as it came in, and false reads as a cancel.
  bool InputText(const std::string&, const std::string& label, std::string&, bool) override {
    TLog::GetGlobalLogger()->Info("Input cancelled, no window: " + label);
    return false;
  }
  bool ChoosePath(const TFileDialogRequest& request, std::string&) override {
    TLog::GetGlobalLogger()->Info("File dialog cancelled, no window: " + request.Caption);
    return false;
  }
};

TUnattendedPrompter& Unattended() {
  static TUnattendedPrompter prompter;
  return prompter;
}

IPrompter* Current = nullptr;

} // namespace

IPrompter& Prompter() {
  // Never null for callers: the unattended prompter stands in when no prompter is installed.
  return Current ? *Current : Unattended();
}

void SetPrompter(IPrompter* prompter) {
  Current = prompter;
}

void ShowMessage(const std::string& text, TPromptKind kind, const std::string& caption) {
  TPromptRequest request;
  request.Kind = kind;
  request.Caption = caption;
  request.Text = text;
  Prompter().Ask(request);
}

bool AskYesNo(const std::string& text, const std::string& caption, TPromptButton defaultButton) {
  TPromptRequest request;
  request.Kind = TPromptKind::Confirmation;
  request.Caption = caption;
  request.Text = text;
  request.Buttons = {TPromptButton::Yes, TPromptButton::No};
  request.DefaultButton = defaultButton;
  // Any answer other than Yes, including None or Cancel from a closed dialog, counts as false.
  return Prompter().Ask(request) == TPromptButton::Yes;
}

TPromptButton TScriptedPrompter::Ask(const TPromptRequest& request) {
  // Recorded before the answer check, so a test that fails on an unexpected question can still
  // inspect it.
  Asked.push_back(request);
  if (Answers.empty()) throw std::logic_error("Unexpected question: " + request.Text);
  TPromptButton answer = Answers.front();
  Answers.pop_front();
  return answer;
}

bool TScriptedPrompter::InputText(const std::string&, const std::string& label, std::string& value, bool) {
  InputLabels.push_back(label);
  if (Inputs.empty()) throw std::logic_error("Unexpected input box: " + label);
  auto [accepted, text] = Inputs.front();
  Inputs.pop_front();
  // A declined input leaves the caller's value untouched.
  if (accepted) value = text;
  return accepted;
}

bool TScriptedPrompter::ChoosePath(const TFileDialogRequest& request, std::string& path) {
  PathRequests.push_back(request);
  if (Paths.empty()) throw std::logic_error("Unexpected file dialog: " + request.Caption);
  auto [accepted, chosen] = Paths.front();
  Paths.pop_front();
  if (accepted) path = chosen;
  return accepted;
}

// Keeps the previous prompter, so nested scopes restore in reverse order, as their destructors
// run.
TPrompterScope::TPrompterScope(IPrompter& prompter) : Previous(Current) {
  Current = &prompter;
}

TPrompterScope::~TPrompterScope() {
  Current = Previous;
}
