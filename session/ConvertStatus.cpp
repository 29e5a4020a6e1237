/*
 * Start clears the counters and texts and records the start tick, Finish records the end tick, and
 * each fires its matching event.
 */
#include "session/ConvertStatus.h"

#include "session/TimeTexts.h"

void TConvertStatus::Start() {
  ConvertedCount = 0;
  ReadCount = 0;
  ErrorCount = 0;
  Stopped = false;
  Message.clear();
  ErrorMessage.clear();
  TargetNote.clear();
  StartTick = TickMs();
  Fire(OnStart);
}

void TConvertStatus::Finish() {
  EndTick = TickMs();
  Fire(OnFinish);
}

double TConvertStatus::GetElapsedMs() const {
  return TickMs() - StartTick;
}

void TConvertStatus::FixTotalRows() {
  // For example, an estimated total of 1000 with 980 rows read becomes 980; TotalRowsUnknown
  // itself stays set.
  if (TotalRows != ReadCount || TotalRowsUnknown) TotalRows = ReadCount;
}
