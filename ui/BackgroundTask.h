#pragma once
// Long work of the window (an import, a download, the statements of an SQL tab) runs on a
// worker thread while the window thread keeps handling events: the pages repaint, show the
// progress the work reports and take a Stop at any time. The work asks whether a stop was
// requested at its own points (the next row, the next batch); whoever can end a wait of the
// work sooner (a statement waiting on a lock) listens to StopRequested.
//
// What the work shows goes to the window thread: Post (without waiting) and RunOnWindowThread
// (waiting, for a question to the user) from BackgroundWork.h.
#include "core/Prompter.h"

#include <QObject>

#include <atomic>
#include <exception>
#include <functional>

class QThread;

class TBackgroundTask : public QObject {
  Q_OBJECT
public:
  using TWork = std::function<void()>;

  explicit TBackgroundTask(QObject* parent = nullptr);
  // Waits for a work that still runs.
  ~TBackgroundTask() override;
  TBackgroundTask(const TBackgroundTask&) = delete;
  TBackgroundTask& operator=(const TBackgroundTask&) = delete;

  // Starts Work on a worker thread and returns; false (Work not started) when one runs already.
  // Finished comes on the window thread once it has ended, after everything it posted.
  bool Start(TWork work);
  // Starts Work and handles the window's events until it has ended; rethrows what it raised.
  // UserInput false holds the user's input back meanwhile (the windows only repaint). False when
  // a work runs already.
  bool Run(TWork work, bool userInput = true);
  // Asks the work to stop; safe from any thread. Emits StopRequested on the caller's thread.
  void RequestStop();
  bool IsStopRequested() const { return StopFlag; }
  // The flag the work can hand to code that checks it itself.
  const std::atomic<bool>& StopFlagRef() const { return StopFlag; }
  bool IsRunning() const { return Running; }
  // From the work: there is progress to show (Progress comes on the window thread).
  void ReportProgress() { emit Progress(); }
  // The exception of the last work that raised one (null when it ended normally).
  std::exception_ptr Error() const { return LastError; }

  // Runs F on the window thread later, without waiting; from the window thread it runs later
  // too, in order with what the work posted. Context, when given, cancels F once destroyed.
  static void Post(std::function<void()> f, QObject* context = nullptr);

signals:
  void Progress();
  void StopRequested();
  void Finished();

private:
  QThread* Thread = nullptr;
  std::atomic<bool> StopFlag{false};
  std::atomic<bool> Running{false};
  std::exception_ptr LastError;
};

// For the time of a work: questions asked from the worker thread are put to the prompter that
// was installed before, on the window thread, and the worker waits for the answer.
class TWindowThreadPrompterScope : private IPrompter {
public:
  TWindowThreadPrompterScope();
  ~TWindowThreadPrompterScope() override;
  TWindowThreadPrompterScope(const TWindowThreadPrompterScope&) = delete;
  TWindowThreadPrompterScope& operator=(const TWindowThreadPrompterScope&) = delete;

private:
  TPromptButton Ask(const TPromptRequest& request) override;
  bool InputText(const std::string& caption, const std::string& label, std::string& value,
                 bool secret) override;
  bool ChoosePath(const TFileDialogRequest& request, std::string& path) override;
  IPrompter& Inner;
  TPrompterScope Scope;
};
