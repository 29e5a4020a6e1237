#pragma once
// The file facts of one conversion kind.
#include <string>

struct TSessionFileSetting {
  std::string FileFilter; // filter of the open and save dialogs
  std::string DefaultExt; // extension without the dot
  std::string Operation;  // the section that holds the session's keys
};
