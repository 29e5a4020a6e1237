#include "app/ProgramMain.h"

#include "app/AppHooks.h"
#include "app/Tabulon.h"
#include "core/Log.h"
#include "spreadsheet/readers/SpreadFormats.h"

#include <cstdio>
#include <exception>
#include <new>
#include <sys/prctl.h>

int ProgramMain(int argc, char** argv) {
  // The run holds passwords from its start (a command line's mysql_password, a session's
  // [TargetDB], the logon dialog's): a core file would hold them too. The process is not
  // dumpable, so a crash leaves no core file (and only root can attach a debugger).
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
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
