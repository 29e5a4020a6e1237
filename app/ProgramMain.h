#pragma once
// The program's main routine: makes the single application object, runs it and returns the
// process exit code (0 ran cleanly, 1 some rows or items failed, 2 nothing could run,
// 3 unexpected exception). The process is not dumpable for the whole run: it holds passwords.
int ProgramMain(int argc, char** argv);
