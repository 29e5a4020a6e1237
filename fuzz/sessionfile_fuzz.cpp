// Loads arbitrary bytes as a session file: section detection, the conversion kind and the
// option objects of the core must either load or raise the runtime's errors, never crash.
#include "platform/rtl/Exception.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/LobConvertOptions.h"
#include "session/SessionIni.h"
#include "session/SourceOptions.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Gives every overridden source hook an empty answer, so that the options can be built and loaded
// without any data reader.
class TFuzzSourceOptions : public TSourceOptions {
public:
  std::unique_ptr<TDataReader> CreateDataReader() override { return nullptr; }
  void InitDataReader() override {}
  std::string GetSourceDesc() override { return ""; }
  std::string GetSourceName() override { return ""; }
  void SetSourceName(const std::string&) override {}
  void SetSourceProperty(const std::string&, const std::string&) override {}
  std::string GetSourceProperty(const std::string&) override { return ""; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Static, so the path is built once per process; the process id keeps parallel fuzzing processes
  // on separate files.
  static const std::string Path = "/tmp/sessionfile_fuzz_" + std::to_string(::getpid()) + ".xlf";
  {
    // Truncation drops the previous input; the closing scope flushes the bytes before any loader
    // opens the path.
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
  }
  // Every loader reads the same file and detected section; only the runtime's Exception is
  // tolerated, anything else reaches the fuzzer.
  try {
    std::string Section = DetectSessionSection(Path);
    if (auto Kind = TConvertTypeOptions::CreateFromSessionFile(Path)) {
      (void)Kind->IsOneToOne();
      (void)Kind->Copy();
    }
    TConvertMiscOptions Misc;
    Misc.LoadFromFile(Path, Section);
    TConvertRowsSelectOptions Rows;
    Rows.LoadFromFile(Path, Section);
    TLobConvertOptions Lob;
    Lob.LoadFromFile(Path, Section);
    TFuzzSourceOptions Source;
    Source.LoadFromFile(Path, Section);
    // A fixed column list gives the loaded selection something to be checked against; index 1 lies
    // within it.
    Source.ColumnNames = {"a", "b", "c"};
    Source.CheckSelectedColumns();
    (void)Source.IsColumnSelected(1);
  } catch (const Exception&) {
  }
  // Also reached after a caught Exception, since the catch falls through.
  std::remove(Path.c_str());
  return 0;
}
