#pragma once
// Outputers of the output pages: one follows the status of a conversion, the other the items of
// a multi-item run; both show what they learn on a progress monitor.
#include "session/Outputer.h"
#include "session/ProgressMonitor.h"

#include <functional>
#include <memory>
#include <string>

class TProgressConvertOutputer : public TConvertOutputer {
public:
  TProgressConvertOutputer();
  std::unique_ptr<TGUIProgressMonitor> Monitor;
  // The page's message memo: a new line, and emptying it; either may be absent.
  std::function<void(const std::string&)> MemoAddLine;
  std::function<void()> MemoClear;
  int StepCap = 1000;

  void Refresh() override;
  void WriteMessage(const std::string& Msg) override;
  void OnStatusError() override;
  void OnStatusMessage() override {}
  void OnStatusStart() override;
  void OnStatusProgress() override;
  void OnStatusFinish() override;
};

class TProgressBatchOutputer : public TBatchOutputer {
public:
  TProgressBatchOutputer();
  std::string TargetItem;
  int Done = 0;
  int TotalItems = 0;
  std::unique_ptr<TGUIProgressMonitor> Monitor;

  // The item word ("tables", "collections", "files") and a step of 1.
  void SetControls(const std::string& UnitText);
  void StartBatch(TSessionExecutor* Executor) override;
  void SetTotalItems(int N) override;
  void BeginItem(const std::string& Name) override;
  void SetTargetItem(const std::string& Name) override;
  void SetItemStatus(const std::string& Status) override;
  void SetItemRecordCount(int N) override;
  void ShowTotalRecords(int N) override;
  void WriteMessage(const std::string& Msg) override;

private:
  void Update();
};
