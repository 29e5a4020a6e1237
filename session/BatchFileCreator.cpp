#include "session/BatchFileCreator.h"

bool TBatchFileCreator::ShowDialog() {
  auto Dialog = CreateDialog();
  return Dialog && Dialog->Execute();
}

bool TBatchFileCreator::ShowDialogForSession(const std::string& SessionFile) {
  auto Dialog = CreateDialog();
  if (!Dialog) return false;
  Dialog->SetSessionFile(SessionFile);
  return Dialog->Execute();
}
