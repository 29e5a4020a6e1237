#include "ui/Lookup.h"

#include "database/LockWaitBound.h"
#include "database/StatementCanceller.h"
#include "platform/db/Connection.h"
#include "platform/db/DBError.h"
#include "platform/rtl/Exception.h"
#include "session/StopRequest.h"
#include "ui/BackgroundTask.h"
#include "ui/FormHelpers.h"
#include "ui/RunningWork.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <memory>
#include <vector>

namespace {

// The look-ups under way, the innermost last (a look-up started while another waits, by
// something its window let through).
std::vector<TStopRequest*>& Stops() {
  static std::vector<TStopRequest*> stops;
  return stops;
}

bool IsInput(QEvent::Type type) {
  switch (type) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::Wheel:
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::ShortcutOverride:
  case QEvent::Shortcut:
  case QEvent::ContextMenu:
  case QEvent::InputMethod:
  case QEvent::TouchBegin:
  case QEvent::TouchUpdate:
  case QEvent::TouchEnd:
  case QEvent::DragEnter:
  case QEvent::DragMove:
  case QEvent::Drop:
    return true;
  default:
    return false;
  }
}

// While a look-up runs its window takes no input (the page's own controls would start more work
// on the objects the look-up fills), but for the way out.
class TInputGate : public QObject {
public:
  TInputGate(QWidget* window, QAbstractButton* wayOut, TStopRequest& stop)
      : Window(window), WayOut(wayOut), Stop(stop) {
    qApp->installEventFilter(this);
  }
  ~TInputGate() override {
    if (qApp) qApp->removeEventFilter(this);
  }
  TInputGate(const TInputGate&) = delete;
  TInputGate& operator=(const TInputGate&) = delete;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A shortcut belongs to an action or a shortcut object, not to a widget of the window: none
    // runs meanwhile.
    if (event->type() == QEvent::Shortcut) return true;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !Window || widget->window() != Window) return false;
    if (event->type() == QEvent::Close) {
      // The window goes: what it waits for is not needed any more.
      Stop.Request();
      return false;
    }
    if (!IsInput(event->type())) return false;
    if (WayOut && (widget == WayOut || WayOut->isAncestorOf(widget))) return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      // A dialog takes Escape as its Cancel (which ends the look-up as it closes); another
      // window has no Cancel, and Escape ends the look-up only.
      if (WayOut) return false;
      Stop.Request();
    }
    return true;
  }

private:
  QPointer<QWidget> Window;
  QPointer<QAbstractButton> WayOut;
  TStopRequest& Stop;
};

} // namespace

std::string TLookup::LockedText(const std::string& table) {
  return "The table " + table + " is locked by another session; try again or choose another table.";
}

bool TLookup::Running() {
  return !Stops().empty();
}

void TLookup::Stop() {
  // Copies: a request may end its look-up and so change the list.
  const std::vector<TStopRequest*> stops = Stops();
  for (TStopRequest* stop : stops)
    stop->Request();
}

void TLookup::Run(QWidget* window, TUniConnection* connection, const std::function<void()>& work,
                  const std::string& table, QAbstractButton* wayOut) {
  if (!QApplication::instance()) {
    work();
    return;
  }
  TStopRequest stop;
  // The statement that waits is ended by the stop (a kill from a connection of the stop's own).
  TStopRequest::TRegistration endWait;
  if (connection && connection->Connected()) endWait = TStatementCanceller::EndOnStop(stop, *connection);
  static int lookups = 0;
  TRunningWork::TScope running =
      TRunningWork::TryStart("Look-up #" + std::to_string(++lookups), [&stop] { stop.Request(); });
  Stops().push_back(&stop);
  struct TUnlist {
    TStopRequest* Stop;
    ~TUnlist() { std::erase(Stops(), Stop); }
  } unlist{&stop};
  TInputGate gate(window, wayOut, stop);
  TBusyCursor busy;
  // Questions of the work (none is expected) are asked on this thread.
  TWindowThreadPrompterScope prompter;
  TBackgroundTask task;
  QEventLoop loop;
  QObject::connect(&task, &TBackgroundTask::Finished, &loop, &QEventLoop::quit);
  task.Start([&] {
    TLockWaitBound bound(connection, LockWaitSeconds);
    work();
  });
  if (task.IsRunning()) loop.exec();
  if (task.IsRunning()) {
    // The event loops end (the application quits): the work is stopped and waited for, as it
    // uses objects of the windows.
    stop.Request();
    QEventLoop rest;
    QObject::connect(&task, &TBackgroundTask::Finished, &rest, &QEventLoop::quit);
    while (task.IsRunning())
      rest.processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
  }
  endWait = {};
  if (stop.Requested()) throw EAbort();
  if (const std::exception_ptr error = task.Error()) {
    if (!table.empty()) try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        if (IsLockWaitTimeout(e)) throw Exception(LockedText(table));
      }
    std::rethrow_exception(error);
  }
}
