/*
 * Keeps the installed creator in a function-local static; NewBadFileCreator yields null while none
 * is installed.
 */
#include "session/IBadFileCreator.h"

namespace {
TBadFileCreatorCreator& Creator() {
  static TBadFileCreatorCreator Value;
  return Value;
}
} // namespace

void SetBadFileCreatorCreator(TBadFileCreatorCreator C) {
  Creator() = std::move(C);
}

std::unique_ptr<IBadFileCreator> NewBadFileCreator() {
  return Creator() ? Creator()() : nullptr;
}
