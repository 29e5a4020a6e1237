#pragma once
// A short wait on the network that the caller needs the end of before it goes on (a database
// logon, an SSH handshake, a report post, each bounded by its own timeout) runs on a worker
// thread while the windows repaint, so nothing freezes while a server takes its time; the user's
// input waits meanwhile. Long work (an import, a download) does not wait here: it runs through
// TBackgroundTask's Start and Finished.
#include <functional>

// Runs Work on a worker thread and returns when it has ended, rethrowing its exception.
void RunInBackground(const std::function<void()>& work);

// Runs Work on the window thread and waits for it; called from the worker of RunInBackground
// (a question to the user in the middle of a logon). On the window thread it simply runs.
void RunOnWindowThread(const std::function<void()>& work);
