/*
 * Each instance gets its own folder from a mkdtemp template, and File() joins a name onto that
 * path, which ends with a slash.
 */
#pragma once
// A fresh temporary folder per test, removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <string>

class TestDir {
public:
  TestDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tabulon-rtl-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
    path_ += '/';
  }
  ~TestDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + name; }

private:
  std::string path_;
};
