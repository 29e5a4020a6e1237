#pragma once
// Work that waits on the network (a database logon, an SSH handshake, a report post) runs on a
// worker thread while the window thread keeps handling events, so the windows repaint and
// nothing freezes while a server takes its time. The caller disables what must not be used
// meanwhile.
#include <functional>

// Runs Work on a worker thread and returns when it has ended, rethrowing its exception.
void RunInBackground(const std::function<void()>& work);

// Runs Work on the window thread and waits for it; called from the worker of RunInBackground
// (a question to the user in the middle of a logon). On the window thread it simply runs.
void RunOnWindowThread(const std::function<void()>& work);
