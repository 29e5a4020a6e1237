#pragma once
// A look-up of the target database that a window needs before it goes on (the tables of a
// schema, the columns of a table, a table's description, a session's table) can wait on the
// server: on a table that another session holds locked, on a server that does not answer. The
// window must not freeze meanwhile. A look-up runs on a worker thread while the window's event
// loop goes on: the windows repaint and the busy cursor shows, the look-up's window takes no input
// but its way out, and the way out ends the look-up at once: the button given (a wizard page's
// Cancel), Escape, closing the window, or the stop of the whole window run (it is running work,
// RunningWork.h). A look-up that was ended raises EAbort, which unwinds without a message.
//
// A statement of the look-up that waits for a table's lock gives up after LockWaitSeconds, and
// the look-up then says which table is locked.
#include <functional>
#include <string>

class QAbstractButton;
class QWidget;
class TUniConnection;

class TLookup {
public:
  // How long a look-up waits for a table that another session holds locked.
  static constexpr int LockWaitSeconds = 3;

  // Runs Work on a worker thread and returns when it has ended, rethrowing its error. Window is
  // the window that waits; WayOut, when given, is its button that ends the look-up (and what it
  // does besides, such as closing the wizard). Connection is the one that Work talks to (its
  // waiting statement is ended by the way out; null: none). Table names the table that Work
  // reads, for the message of a lock that outlasts the wait (empty: the server's error as it is).
  static void Run(QWidget* window, TUniConnection* connection, const std::function<void()>& work,
                  const std::string& table = {}, QAbstractButton* wayOut = nullptr);
  // A look-up is running.
  static bool Running();
  // Ends the running look-ups; each raises EAbort to its caller.
  static void Stop();
  // "The table t is locked by another session; try again or choose another table."
  static std::string LockedText(const std::string& table);
};
