#include "app/ProgramMain.h"

#include "app/AppHooks.h"
#include "app/Tabulon.h"
#include "core/Log.h"
#include "spreadsheet/readers/SpreadFormats.h"

#include <cstdio>
#include <exception>
#include <new>

int ProgramMain(int argc, char** argv) {
  SetProcessArgs(argc, argv);
  try {
    // Every workbook format is known before anything can open a file, in the fixed order that
    // decides which reader tries an ambiguous file first.
    RegisterAllSpreadFormats();
    InstallAppHooks();
    return TTabulon::GetInstance()->Run();
  } catch (const std::bad_alloc&) {
    std::fputs("tabulon: out of memory\n", stderr);
    return 3;
  } catch (const std::exception& e) {
    TLog::GetGlobalLogger()->Error(e.what());
    std::fprintf(stderr, "tabulon: %s\n", e.what());
    return 3;
  }
}
