#pragma once
// The window run, behind a header without Qt types so that the application layer stays free
// of Qt. Nothing of Qt exists before RunGUI is called.
#include <functional>
#include <string>

struct TGuiRunOptions {
  std::string Title = "Tabulon";
  // Called with the message of an exception that escaped an event handler; the event loop
  // goes on afterwards.
  std::function<void(const std::string& message)> OnException;
  // Closes the main window as soon as the event loop runs (start-up checks). Also switched on
  // by the environment variable TABULON_QUIT_AFTER_START.
  bool QuitAfterStart = false;
  // False: the main window's first activation asks for no logon (tests).
  bool AutoStart = true;
  // Called once the main window is shown, just before the event loop runs.
  std::function<void()> OnStarted;
};

// Creates the GUI application and the main window and runs the event loop until the main
// window closes; returns the loop's exit code.
int RunGUI(int& argc, char** argv, const TGuiRunOptions& options);
