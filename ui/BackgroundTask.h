#pragma once
// Long work of the window (an import, a download, the statements of an SQL tab, an update
// check) runs on a worker thread while the window's one event loop goes on: the pages repaint,
// show the progress the work reports and take a Stop at any time. The caller starts the work and
// returns; Finished tells it, on the window thread, that the work has ended. How the work is
// stopped is the work's own business (its TStopRequest, session/StopRequest.h).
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
  // Waits for a work that still runs (whoever owns the task stops the work first).
  ~TBackgroundTask() override;
  TBackgroundTask(const TBackgroundTask&) = delete;
  TBackgroundTask& operator=(const TBackgroundTask&) = delete;

  // Starts Work on a worker thread and returns; false (Work not started) when one runs already.
  // Finished comes on the window thread once it has ended, after everything it posted; Error
  // then holds what it raised.
  bool Start(TWork work);
  // Until Finished has come.
  bool IsRunning() const { return Running; }
  // From the work: there is progress to show (Progress comes on the window thread).
  void ReportProgress() { emit Progress(); }
  // The exception of the last work that raised one (null when it ended normally).
  std::exception_ptr Error() const { return LastError; }

  // Runs F on the window thread later, without waiting; from the window thread it runs later
  // too, in order with what the work posted. Context, when given, cancels F once destroyed.
  static void Post(std::function<void()> f, QObject* context = nullptr);

  // Starts Work and waits for its end, rethrowing what it raised; the windows repaint meanwhile
  // but take no input. Only for a short wait that the user cannot stop and that has a timeout
  // of its own (a logon, a report sent); long work uses Start and Finished.
  void RunShortWait(TWork work);

signals:
  void Progress();
  void Finished();

private:
  QThread* Thread = nullptr;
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
