#pragma once
// Points the per-user configuration folder at a fresh temporary folder for one test.
#include <cstdlib>
#include <filesystem>
#include <string>

class TempConfig {
public:
  TempConfig() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tabulon-core-XXXXXX").string();
    root_ = ::mkdtemp(tmpl.data());
    const char* old = std::getenv("XDG_CONFIG_HOME");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("XDG_CONFIG_HOME", (root_ + "/cfg").c_str(), 1);
  }
  ~TempConfig() {
    if (had_)
      ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // A scratch folder outside the configuration folder.
  std::string Scratch() const { return root_ + "/"; }
  std::string ConfigDir() const { return root_ + "/cfg/tabulon/"; }

private:
  std::string root_, old_;
  bool had_ = false;
};
