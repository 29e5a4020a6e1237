/*
 * Makes one temporary run folder before any test, points the configuration home inside it, and
 * hands out numbered scratch folders plus whole-file read and write helpers.
 */
#include "tests/session/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace {

std::string& RunDir() {
  static std::string Dir;
  return Dir;
}

class TSessionTestEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    std::string Template = ::testing::TempDir() + "session_tests_XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so Template then names the created folder.
    if (!mkdtemp(Template.data())) throw std::runtime_error("mkdtemp failed");
    RunDir() = Template + "/";
    std::string Config = RunDir() + "config";
    setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
  }
};

// Registering during static initialisation lets gtest run SetUp before the first test.
[[maybe_unused]] ::testing::Environment* const Env =
    ::testing::AddGlobalTestEnvironment(new TSessionTestEnvironment);

} // namespace

std::string NewScratchDir() {
  static int Counter = 0;
  // Folders are t1/, t2/ and so on in call order; called before SetUp, RunDir is empty and the
  // path is relative.
  std::string Dir = RunDir() + "t" + std::to_string(++Counter) + "/";
  if (mkdir(Dir.c_str(), 0700) != 0) throw std::runtime_error("mkdir failed: " + Dir);
  return Dir;
}

std::string ReadAll(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  if (!In) throw std::runtime_error("cannot read " + FileName);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

void WriteAll(const std::string& FileName, const std::string& Text) {
  std::ofstream Out(FileName, std::ios::binary);
  Out << Text;
  // The stream is checked after writing, so a failed open and a failed write both throw.
  if (!Out) throw std::runtime_error("cannot write " + FileName);
}
