/*
 * Feeds two progress monitors from a run's events. TProgressConvertOutputer reads the converter's
 * Status at each start, progress and finish call and turns it into the monitor's total, step, bar
 * position, info line and notice line. Its messages also go to the page's memo when one is
 * attached. TProgressBatchOutputer counts finished items and reports that count only once an item
 * has both a source and a target name. StartBatch clears the names and the count, and
 * SetTotalItems then gives the total and, above 1000 items, a coarser step.
 */
#include "session/ProgressOutputer.h"

#include "session/TimeTexts.h"

// Each outputer owns its own monitor, which is set up before any status arrives.
TProgressConvertOutputer::TProgressConvertOutputer() : Monitor(std::make_unique<TGUIProgressMonitor>()) {
  Monitor->SetControls();
}

void TProgressConvertOutputer::Refresh() {
  if (MemoClear) MemoClear();
  Monitor->Reset();
}

// The line goes to the memo first, then through the base outputer's own handling.
void TProgressConvertOutputer::WriteMessage(const std::string& Msg) {
  if (MemoAddLine) MemoAddLine(Msg);
  TConvertOutputer::WriteMessage(Msg);
}

void TProgressConvertOutputer::OnStatusError() {
  WriteMessage(Status->ErrorMessage);
}

// The start tick is stamped before anything is shown, and ReportProgress(0) shows an empty bar at
// once. The step follows the total: 5,000 rows give ProgressStepFor a step of 100, with StepCap as
// its ceiling.
void TProgressConvertOutputer::OnStatusStart() {
  Monitor->StartTick = Monitor->NowTick();
  // An unknown total may still carry the reader's estimate, shown with "(estimated)".
  Monitor->SetTotal(Status->TotalRows);
  Monitor->SetEstimated(Status->TotalRowsUnknown);
  Monitor->SetStep(ProgressStepFor(Status->TotalRows, StepCap));
  Monitor->ReportProgress(0);
}

void TProgressConvertOutputer::OnStatusProgress() {
  // Rows read, failed or stored: a run whose rows fail still moves towards its end.
  Monitor->ReportProgress(Status->ReadCount);
}

void TProgressConvertOutputer::OnStatusFinish() {
  // Total and position are set again from the final counts, so the bar ends at the rows actually
  // read.
  Monitor->SetTotal(Status->TotalRows);
  Monitor->SetPosition(Status->ReadCount);
  std::string Line = std::to_string(Status->ConvertedCount) + " " + Monitor->UnitText +
                     ",    Elapsed: " + FormatElapsedTime(Status->GetElapsedMs(), true);
  // Source and destination descriptions are added only when both exist. The error count is added
  // only when rows failed, as in "3 rows can not convert."
  if (!Status->SourceDesc.empty() && !Status->DestDesc.empty())
    Line += ".    " + Status->SourceDesc + ",    " + Status->DestDesc;
  Line += ".    ";
  if (Status->ErrorCount > 0) Line += std::to_string(Status->ErrorCount) + " rows can not convert.";
  Monitor->SetInfoText(Line);
  WriteMessage(Line);
  // A stop the user asked for says so first, before the counts.
  std::string Notice = Status->Stopped ? "Stopped.    " : "";
  if (!Status->ErrorMessage.empty()) Notice += "Error, please see log.    ";
  Notice += Status->Message;
  // The counts alone would hide that a Replace emptied the table.
  if (!Status->TargetNote.empty()) Notice += "    " + Status->TargetNote;
  // An empty notice leaves the status text as it was.
  if (!Notice.empty()) Monitor->SetStatusText(Notice);
}

TProgressBatchOutputer::TProgressBatchOutputer() : Monitor(std::make_unique<TGUIProgressMonitor>()) {
  Monitor->SetControls();
}

void TProgressBatchOutputer::SetControls(const std::string& UnitText) {
  Monitor->SetControls();
  Monitor->UnitText = UnitText;
  // Step is set directly rather than through SetStep, so a step of 1 shows every item.
  Monitor->Step = 1;
}

void TProgressBatchOutputer::StartBatch(TSessionExecutor* /*Executor*/) {
  Monitor->Reset();
  Monitor->StartTick = Monitor->NowTick();
  SourceItem.clear();
  TargetItem.clear();
  Done = 0;
}

void TProgressBatchOutputer::SetTotalItems(int N) {
  TotalItems = N;
  Monitor->SetTotal(N);
  // Above 1000 items the step is a hundredth, rounded up: 1,234 items give (1234 + 99) / 100 = 13.
  if (N > 1000) Monitor->SetStep((N + 99) / 100);
}

void TProgressBatchOutputer::BeginItem(const std::string& Name) {
  SourceItem = Name;
  TargetItem.clear();
}

void TProgressBatchOutputer::SetTargetItem(const std::string& Name) {
  TargetItem = Name;
  Update();
}

void TProgressBatchOutputer::SetItemStatus(const std::string& Status) {
  // Only "Failed" leaves Done unchanged, so "Partly" items count as done.
  if (Status != "Failed") ++Done;
  Update();
}

// The record count is not kept; the call only refreshes the display.
void TProgressBatchOutputer::SetItemRecordCount(int /*N*/) {
  Update();
}

void TProgressBatchOutputer::ShowTotalRecords(int N) {
  Monitor->AppendInfoText("Total Records: " + std::to_string(N));
}

void TProgressBatchOutputer::WriteMessage(const std::string& Msg) {
  Monitor->SetStatusText(Msg);
}

void TProgressBatchOutputer::Update() {
  // BeginItem clears the target, so the executor's SetItemStatus call reports nothing. The report
  // comes with SetTargetItem, and a "Failed" item, which gets no target, is never reported.
  if (!SourceItem.empty() && !TargetItem.empty()) Monitor->ReportProgress(Done);
}
