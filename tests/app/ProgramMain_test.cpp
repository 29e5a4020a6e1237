#include "app/ProgramMain.h"
#include "spreadsheet/SpreadFormatRegistry.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

// The entry point knows every workbook format before a run can open a file: a command-line
// run that fails at its logon has still registered them, in their fixed order.
TEST(ProgramMain, RegistersTheWorkbookFormatsBeforeTheRun) {
  const fs::path dir = fs::temp_directory_path() / ("tabulon-main-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  std::string log = "logfile=" + (dir / "run.log").string();
  char name[] = "tabulon";
  char* argv[] = {name, log.data(), nullptr};

  EXPECT_EQ(ProgramMain(2, argv), 2);

  for (const char* file : {"a.xlsx", "a.ods", "a.csv", "a.html"})
    EXPECT_FALSE(GetSpreadFormatsFromFileName(faRead, file).empty()) << file;
  fs::remove_all(dir);
}
