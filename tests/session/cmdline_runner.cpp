// The command-line run of the test edition as its own program, so that a generated shell script
// can start it: the table "ten", writes failing at rows 3 and 7, bad rows in real CSV files.
#include "session/CmdLineProcessor.h"
#include "source/BadFileCreator.h"
#include "tests/session/support/CmdLineTestEdition.h"

int main(int argc, char** argv) {
  AddTenRowTable();
  FailingWriteRows() = {3, 7};
  SetBadFileCreatorCreator([] { return std::make_unique<TBadFileCreator>(); });
  auto Factory = NewSessionObjectFactory<TCmdLineTestFactory>();
  std::vector<std::string> Args(argv + 1, argv + argc);
  TDBConvertCmdLineProcessor Processor(Args, Factory.get(), nullptr, nullptr);
  Processor.Run();
  return Processor.ExitCode;
}
