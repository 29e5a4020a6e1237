#pragma once
// The wizard page "Convert Data" of a one-item session: asks "Start Converting?" when the user
// arrives, runs the session with progress, counts and messages, and afterwards shows what was
// written (View), saves the session (Save Session) or ends the wizard (Close). The run goes on
// a worker thread while the window's event loop shows its counts and messages; meanwhile only
// Stop works: the page cannot be left or closed. Stop, and closing the main window meanwhile,
// make the run's one stop request (the executor's StopRequest).
#include "session/StopRequest.h"
#include "ui/RunningWork.h"
#include "ui/WizardDlg.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class TConvertSessionExecutor;
class TDestDataViewer;
class TProgressConvertOutputer;
class TBackgroundTask;
class TWindowThreadPrompterScope;
class TUniConnection;

class TOutputDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TOutputDlg(QWidget* parent = nullptr);
  ~TOutputDlg() override;

  QLabel* lblNotify;
  QProgressBar* pbConvert;
  QLabel* lblPercent;
  QLabel* lblMessage;
  QPlainTextEdit* memOutput;
  QPushButton* btnStop;
  QPushButton* btnClose;
  QPushButton* btnSaveConfig;
  QPushButton* btnView;

  bool Running = false;
  bool Asking = false;
  bool AskToStart = false;
  std::unique_ptr<TConvertSessionExecutor> Executor;
  std::unique_ptr<TProgressConvertOutputer> Outputer;
  std::unique_ptr<TDestDataViewer> DestDataViewer;
  // The run's worker thread.
  TBackgroundTask* Task;

  void FormActivate();
  // Starts the run and returns; the page follows it until Finished.
  void RunConvert();
  void DisableButtonsWhileRunning();
  void EnableButtonsAfterRun();
  void btnStopClick();
  void btnViewClick();
  void btnSaveConfigClick();
  void btnCloseClick();

protected:
  // Arriving forward: the page shows nothing of an earlier run behind "Start Converting?".
  void InitPage(const TPageEntry& entry) override;
  // Escape: as Close, which asks about a changed session first.
  void reject() override;
  virtual void ClearDisplay();
  void SaveToSession() override {}
  bool CanLeave() const override { return !Running; }
  void showEvent(QShowEvent* event) override;
  // Asks the run to stop at its next row or batch, and ends a statement that waits meanwhile.
  void RequestStop();
  // The run has ended (the task's Finished).
  void RunFinished();
  // While the run goes: the main window asks it to stop instead of closing, and questions of
  // the run are asked on the window thread.
  std::optional<TRunningWork::TScope> RunScope;
  std::unique_ptr<TWindowThreadPrompterScope> RunPrompter;
  TStopRequest::TRegistration RunEnds; // the stop ends a statement that waits on the target
  // From the page's entry: the target's connection, whose waiting statement a stop ends, and the
  // maker of the viewer that View shows.
  TUniConnection* DestConnection = nullptr;
  std::function<std::unique_ptr<TDestDataViewer>(const std::string& destType)> NewDestDataViewer;
  // The buttons that the run page of several items adds go through these as well.
  std::vector<QPushButton*> IdleOnlyButtons() const;
};
