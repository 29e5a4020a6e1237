#pragma once
// Scratch files for the text-file and reader tests: a fresh folder per call under the test run's
// temporary folder, and whole-file writes and reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace textfile_test {

inline std::string NewDir() {
  std::string Template = ::testing::TempDir() + "source_test_XXXXXX";
  if (!mkdtemp(Template.data())) throw std::runtime_error("mkdtemp failed");
  return Template + "/";
}

inline void Write(const std::string& FileName, const std::string& Bytes) {
  std::ofstream Out(FileName, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  if (!Out) throw std::runtime_error("cannot write " + FileName);
}

inline std::string Read(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

} // namespace textfile_test
