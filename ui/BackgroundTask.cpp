/*
 * Runs a work function on a new QThread for each Start and reports its end on the task's own
 * thread through Finished, keeping any exception it raised. RunShortWait builds a blocking wait on
 * Start with a local event loop, Post queues a function to an object's thread, and the prompter
 * scope hands each question from a worker to the prompter installed before it, through
 * RunOnWindowThread, and waits for the answer.
 */
#include "ui/BackgroundTask.h"

#include "ui/BackgroundWork.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <stdexcept>

TBackgroundTask::TBackgroundTask(QObject* parent) : QObject(parent) {}

TBackgroundTask::~TBackgroundTask() {
  // Only waits: stopping the work is up to the owner, so a work that never ends blocks here.
  if (Thread) {
    Thread->wait();
    delete Thread;
  }
}

bool TBackgroundTask::Start(TWork work) {
  if (Running) return false;
  // The previous thread has ended (Running is cleared only after its finished signal), so this
  // wait returns at once; it is deleted before a new one replaces it.
  if (Thread) {
    Thread->wait();
    delete Thread;
    Thread = nullptr;
  }
  LastError = nullptr;
  Running = true;
  Thread = QThread::create([this, work = std::move(work)] {
    try {
      work();
    } catch (...) {
      LastError = std::current_exception();
    }
  });
  // QThread::finished is emitted on the worker thread after the work; queued to this object's
  // thread it arrives behind everything the work posted there.
  connect(
      Thread, &QThread::finished, this,
      [this] {
        // Cleared before Finished is emitted, so a Finished handler may Start the next work.
        Running = false;
        emit Finished();
      },
      Qt::QueuedConnection);
  Thread->start();
  return true;
}

void TBackgroundTask::RunShortWait(TWork work) {
  if (!Start(std::move(work))) throw std::logic_error("TBackgroundTask: a work runs already");
  QEventLoop loop;
  connect(this, &TBackgroundTask::Finished, &loop, &QEventLoop::quit);
  // User input is kept out while the windows still repaint; the loop is skipped when Finished was
  // already handled, since quit would never come.
  if (Running) loop.exec(QEventLoop::ExcludeUserInputEvents);
  // Makes sure the thread has fully returned before its error is read.
  Thread->wait();
  if (LastError) std::rethrow_exception(LastError);
}

void TBackgroundTask::Post(std::function<void()> f, QObject* context) {
  QObject* target = context ? context : QCoreApplication::instance();
  // Without an application object there is no event loop to queue to, so F runs at once.
  if (!target) {
    f();
    return;
  }
  QMetaObject::invokeMethod(target, std::move(f), Qt::QueuedConnection);
}

// Inner must take the prompter installed now, before Scope installs this object; the member order
// Inner then Scope makes it so.
TWindowThreadPrompterScope::TWindowThreadPrompterScope() : Inner(Prompter()), Scope(*this) {}

TWindowThreadPrompterScope::~TWindowThreadPrompterScope() = default;

TPromptButton TWindowThreadPrompterScope::Ask(const TPromptRequest& request) {
  TPromptButton answer = TPromptButton::None;
  RunOnWindowThread([&] { answer = Inner.Ask(request); });
  return answer;
}

bool TWindowThreadPrompterScope::InputText(const std::string& caption, const std::string& label,
                                           std::string& value, bool secret) {
  bool ok = false;
  RunOnWindowThread([&] { ok = Inner.InputText(caption, label, value, secret); });
  return ok;
}

bool TWindowThreadPrompterScope::ChoosePath(const TFileDialogRequest& request, std::string& path) {
  bool ok = false;
  RunOnWindowThread([&] { ok = Inner.ChoosePath(request, path); });
  return ok;
}
