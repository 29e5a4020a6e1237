/*
 * Runs a function either through a TBackgroundTask's short wait or on the application object's
 * thread, blocking the caller until it has run and carrying any exception back.
 */
#include "ui/BackgroundWork.h"

#include "ui/BackgroundTask.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <exception>

void RunInBackground(const std::function<void()>& work) {
  TBackgroundTask task;
  task.RunShortWait(work);
}

void RunOnWindowThread(const std::function<void()>& work) {
  QCoreApplication* app = QCoreApplication::instance();
  // A blocking queued call to the caller's own thread would deadlock, so without an application or
  // already on its thread the work runs inline.
  if (!app || QThread::currentThread() == app->thread()) {
    work();
    return;
  }
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      app,
      [&] {
        try {
          work();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}
