/*
 * Maps the two session file extensions to session type names, gives each a file filter, and
 * creates only the in-memory option kinds, raising a kind error for any other kind asked for.
 */
#include "tests/session/support/TestSessionObjectFactory.h"

#include "tests/session/support/MemoryOptions.h"

void TTestSessionObjectFactory::RegisterSessionTypes() {
  AddSessionType(".xlf", "MemoryToMemTable");
  AddSessionType(".xln", "MemorySetToMemTable");
}

void TTestSessionObjectFactory::RegisterFileSettings() {
  AddFileSetting("MemoryToMemTable", {"1 To 1 Memory Load Session (*.xlf)|*.xlf", "xlf", "Load"});
  AddFileSetting("MemorySetToMemTable", {"N To 1 Memory Load Session (*.xln)|*.xln", "xln", "Load"});
}

std::unique_ptr<TSourceOptions> TTestSessionObjectFactory::NewSourceOptions(const std::string& SourceType) {
  // Any type but "Memory" goes to RaiseKindError with the method name and the type asked for.
  if (SourceType != "Memory") RaiseKindError("NewSourceOptions", SourceType);
  auto Options = std::make_unique<TMemorySourceOptions>();
  // EnsureObjects runs before the options are handed out, so callers get them ready for use.
  Options->EnsureObjects();
  return Options;
}

std::unique_ptr<TSourceSetChoiceOptions>
TTestSessionObjectFactory::NewSourceSetChoiceOptions(const std::string& SourceType) {
  if (SourceType != "Memory") RaiseKindError("NewSourceSetChoiceOptions", SourceType);
  return std::make_unique<TMemoryChoiceOptions>();
}

std::unique_ptr<TDestOptions> TTestSessionObjectFactory::NewDestOptions(const std::string& DestType) {
  if (DestType != "MemTable") RaiseKindError("NewDestOptions", DestType);
  auto Options = std::make_unique<TMemoryDestOptions>();
  // The writer is made here, so MemoryWriter on factory-made options finds it already present.
  Options->CreateDataWriter();
  return Options;
}

std::unique_ptr<TDestSetChoiceOptions>
TTestSessionObjectFactory::NewDestSetChoiceOptions(const std::string& DestType) {
  // This and the two methods below always raise, since the test edition has no destination set and
  // no item map sides; nothing follows RaiseKindError, so it must not return.
  RaiseKindError("NewDestSetChoiceOptions", DestType);
}

std::unique_ptr<TSourceItemMapSide> TTestSessionObjectFactory::NewSourceItemMapSide() {
  RaiseKindError("NewSourceItemMapSide", "");
}

std::unique_ptr<TDestItemMapSide> TTestSessionObjectFactory::NewDestItemMapSide() {
  RaiseKindError("NewDestItemMapSide", "");
}
