/*
 * Keeps bad rows as lines in memory. SetDataReader must come before WriteBadRow, which joins the
 * reader's current values with commas. The scope installs a maker that remembers the creator it
 * made last, and its destructor removes both.
 */
#include "tests/session/support/MemoryBadFileCreator.h"

TMemoryBadFileCreator* TMemoryBadFileCreatorScope::Last = nullptr;

void TMemoryBadFileCreator::SetDataReader(TDataReader& R) {
  Reader = &R;
  FileName = R.GetBadFileName();
}

// Starting again drops the lines of an earlier start.
void TMemoryBadFileCreator::StartCreate() {
  Started = true;
  Lines.clear();
}

void TMemoryBadFileCreator::WriteBadRow() {
  std::string Line;
  for (int I = 0; I < Reader->GetFieldCount(); ++I) {
    if (I) Line += ',';
    Line += Reader->GetValue(I);
  }
  Lines.push_back(Line);
}

void TMemoryBadFileCreator::WriteBadText(const std::string& Text) {
  Lines.push_back(Text);
}

TMemoryBadFileCreatorScope::TMemoryBadFileCreatorScope() {
  SetBadFileCreatorCreator([] {
    auto Creator = std::make_unique<TMemoryBadFileCreator>();
    Last = Creator.get();
    return Creator;
  });
}

TMemoryBadFileCreatorScope::~TMemoryBadFileCreatorScope() {
  SetBadFileCreatorCreator(nullptr);
  Last = nullptr;
}
