// A command line the application reads as its own while the object lives (SetProcessArgs), as
// main hands it over; the process has none again after it.
#pragma once

#include "app/App.h"

#include <string>
#include <utility>
#include <vector>

class TProcessArgs {
public:
  explicit TProcessArgs(std::vector<std::string> Args) : Strings(std::move(Args)) {
    for (auto& S : Strings)
      Pointers.push_back(S.data());
    Pointers.push_back(nullptr);
    SetProcessArgs(argc(), Pointers.data());
  }
  ~TProcessArgs() { SetProcessArgs(0, nullptr); }
  TProcessArgs(const TProcessArgs&) = delete;
  TProcessArgs& operator=(const TProcessArgs&) = delete;
  int argc() const { return static_cast<int>(Strings.size()); }
  char** argv() { return Pointers.data(); }

private:
  std::vector<std::string> Strings;
  std::vector<char*> Pointers;
};
