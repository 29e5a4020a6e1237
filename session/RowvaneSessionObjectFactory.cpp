/*
 * Keeps one kind-to-creator map per creator type and builds session objects from them. The static
 * Register functions fill the maps and must run before the matching New call. Each New function
 * looks its kind up and calls the creator, or raises the kind error when none is registered.
 * Source options get EnsureObjects and destination options CreateDataWriter before they are
 * returned. The destination set choice and both item map sides always raise.
 */
#include "session/RowvaneSessionObjectFactory.h"

#include "platform/rtl/Exception.h"
#include "session/ConvertTypeOptions.h"

#include <map>

namespace {

// A function-local static gives each creator type its own map, built on first use, so
// registrations made during other files' static setup do not depend on the order in which files
// are initialised.
template <class TCreator> std::map<std::string, TCreator>& Registry() {
  static std::map<std::string, TCreator> Value;
  return Value;
}

template <class TCreator> const TCreator* Find(const std::string& Kind) {
  auto& R = Registry<TCreator>();
  auto It = R.find(Kind);
  // An entry holding an empty function counts as absent, so registering an empty creator takes a
  // kind out of use.
  return It == R.end() || !It->second ? nullptr : &It->second;
}

} // namespace

void TRowvaneSessionObjectFactory::RegisterSourceOptions(const std::string& SourceType,
                                                         TSourceOptionsCreator Creator) {
  // operator[] inserts or overwrites, so the last registration for a kind wins; the other Register
  // functions behave the same.
  Registry<TSourceOptionsCreator>()[SourceType] = std::move(Creator);
}

void TRowvaneSessionObjectFactory::RegisterSourceSetChoiceOptions(const std::string& SourceType,
                                                                  TChoiceOptionsCreator Creator) {
  Registry<TChoiceOptionsCreator>()[SourceType] = std::move(Creator);
}

void TRowvaneSessionObjectFactory::RegisterDestOptions(const std::string& DestType,
                                                       TDestOptionsCreator Creator) {
  Registry<TDestOptionsCreator>()[DestType] = std::move(Creator);
}

void TRowvaneSessionObjectFactory::RegisterDestDataViewer(const std::string& DestType,
                                                          TDestDataViewerCreator Creator) {
  Registry<TDestDataViewerCreator>()[DestType] = std::move(Creator);
}

void TRowvaneSessionObjectFactory::RegisterSessionTypes() {
  AddSessionType(".xlf", "ExcelToTable");
  AddSessionType(".xln", "ExcelSetToTable");
}

void TRowvaneSessionObjectFactory::RegisterFileSettings() {
  AddFileSetting("ExcelToTable", {"1 To 1 Excel Load Session (*.xlf)|*.xlf", "xlf", "Load"});
  AddFileSetting("ExcelSetToTable", {"N To 1 Excel Load Session (*.xln)|*.xln", "xln", "Load"});
}

std::unique_ptr<TSourceOptions>
TRowvaneSessionObjectFactory::NewSourceOptions(const std::string& SourceType) {
  if (auto* Creator = Find<TSourceOptionsCreator>(SourceType)) {
    auto Options = (*Creator)();
    // The options are completed here, so every caller gets them with their objects in place.
    Options->EnsureObjects();
    return Options;
  }
  RaiseKindError("NewSourceOptions", SourceType);
}

std::unique_ptr<TSourceSetChoiceOptions>
TRowvaneSessionObjectFactory::NewSourceSetChoiceOptions(const std::string& SourceType) {
  if (auto* Creator = Find<TChoiceOptionsCreator>(SourceType)) return (*Creator)();
  RaiseKindError("NewSourceSetChoiceOptions", SourceType);
}

std::unique_ptr<TDestOptions> TRowvaneSessionObjectFactory::NewDestOptions(const std::string& DestType) {
  if (auto* Creator = Find<TDestOptionsCreator>(DestType)) {
    auto Options = (*Creator)();
    // The destination's data writer is created at construction, before the options reach the
    // caller.
    Options->CreateDataWriter();
    return Options;
  }
  RaiseKindError("NewDestOptions", DestType);
}

std::unique_ptr<TDestSetChoiceOptions>
TRowvaneSessionObjectFactory::NewDestSetChoiceOptions(const std::string& DestType) {
  // No creator map exists for destination set choices, so every kind raises.
  RaiseKindError("NewDestSetChoiceOptions", DestType);
}

std::unique_ptr<TSourceItemMapSide> TRowvaneSessionObjectFactory::NewSourceItemMapSide() {
  // Neither item map side is built by this factory; both always raise, with an empty kind.
  RaiseKindError("NewSourceItemMapSide", "");
}

std::unique_ptr<TDestItemMapSide> TRowvaneSessionObjectFactory::NewDestItemMapSide() {
  RaiseKindError("NewDestItemMapSide", "");
}

std::unique_ptr<TDestDataViewer>
TRowvaneSessionObjectFactory::NewDestDataViewer(const std::string& DestType) {
  // The lookup strips the "Set" suffix first, so a "TableSet" kind finds the viewer registered for
  // "Table".
  if (auto* Creator = Find<TDestDataViewerCreator>(RemoveSetSuffix(DestType))) return (*Creator)();
  // Unlike the other New functions, this one throws its own Exception, naming the kind as it was
  // asked for, suffix included.
  throw Exception("TRowvaneSessionObjectFactory.NewDestDataViewerError DestType: " + DestType);
}
