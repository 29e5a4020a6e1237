#pragma once
// The counters of one item's conversion and the events that displays and logs follow.
#include <functional>
#include <string>

class TConvertStatus;
using TConvertStatusEvent = std::function<void(TConvertStatus&)>;

class TConvertStatus {
public:
  TConvertStatusEvent OnStart, OnFinish, OnError, OnMessage, OnProgress;
  bool TotalRowsUnknown = false;
  int TotalRows = -1; // -1: unknown
  int ConvertedCount = 0;
  // Rows taken from the source so far, whatever became of them (stored, failed, matched no key):
  // what the progress of a run follows, so that a run of failing rows moves on as well.
  int ReadCount = 0;
  int ErrorCount = 0;
  double StartTick = 0;
  double EndTick = 0;
  std::string Message;      // the last run message
  std::string ErrorMessage; // the text of the last error
  // What the run did to its target that the counts do not tell (a Replace that emptied its
  // table, and the rows it holds now), set at the item's end; also among the messages.
  std::string TargetNote;
  std::string SourceDesc;
  std::string DestDesc;
  // Set before Finish: the item ended because the run was stopped.
  bool Stopped = false;

  void Start();
  void Finish();
  double GetElapsedMs() const;
  // A run read to its end, or one that only estimated its total, ends with the rows it read as
  // its total.
  void FixTotalRows();
  void Fire(const TConvertStatusEvent& Event) {
    if (Event) Event(*this);
  }
};
