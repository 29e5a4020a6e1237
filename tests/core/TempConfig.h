#pragma once
// Points the per-user configuration folder at a fresh temporary folder for one test.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TestEnv.h"

class TempConfig {
public:
  TempConfig() : root_(MakeRoot()), configHome_("XDG_CONFIG_HOME", root_ + "/cfg") {}
  ~TempConfig() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // A scratch folder outside the configuration folder.
  std::string Scratch() const { return root_ + "/"; }
  std::string ConfigDir() const { return root_ + "/cfg/tabulon/"; }

private:
  static std::string MakeRoot() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tabulon-core-XXXXXX").string();
    return ::mkdtemp(tmpl.data());
  }

  std::string root_;
  test_env::ScopedEnv configHome_;
};
