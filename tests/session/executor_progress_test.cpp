// Time texts, progress steps and the progress display that the output pages draw.
#include "session/ConvertStatus.h"
#include "session/ProgressOutputer.h"
#include "session/TimeTexts.h"

#include <gtest/gtest.h>

namespace {

// The cases pin the rounding. With milliseconds, the value is first rounded to whole milliseconds,
// so 59999.6 carries into 00:01:00.000. Without them, halves go to the even second: 2500 gives
// 00:00:02 and 3500 gives 00:00:04. Hours do not wrap at 24, so 90061001 ms is 25:01:01.001.
TEST(TimeTextsTest, ElapsedTimesAndDateTexts) {
  struct Case {
    double Ms;
    const char *WithMs, *Without;
  } Cases[] = {{3723456, "01:02:03.456", "01:02:03"}, {0, "00:00:00.000", "00:00:00"},
               {2500, "00:00:02.500", "00:00:02"},    {3500, "00:00:03.500", "00:00:04"},
               {59999.6, "00:01:00.000", "00:01:00"}, {59499, "00:00:59.499", "00:00:59"},
               {90061001, "25:01:01.001", "25:01:01"}};
  for (const auto& C : Cases) {
    EXPECT_EQ(FormatElapsedTime(C.Ms, true), C.WithMs) << C.Ms;
    EXPECT_EQ(FormatElapsedTime(C.Ms, false), C.Without) << C.Ms;
  }
  // 1000 ms for 25 of 100 records is 40 ms each, so the 75 left take 3000 ms; with no records done
  // there is no rate, and the estimate is 0.
  EXPECT_DOUBLE_EQ(EstimateRemainingTime(1000, 25, 100), 3000);
  EXPECT_DOUBLE_EQ(EstimateRemainingTime(1000, 0, 100), 0);

  // 2024-02-29 13:04:05 is 45351 days after 1899-12-30.
  double T = 45351 + (13 * 3600 + 4 * 60 + 5) / 86400.0;
  EXPECT_EQ(DateTimeToFileStamp(T), "2024_02_29_13_04_05");
  EXPECT_EQ(DateTimeToDateText(T), "2024-02-29");
  EXPECT_EQ(DateTimeToTimeText(T), "13:04:05");
  EXPECT_EQ(DateTimeToStdText(T), "2024-02-29 13:04:05");
  // Each marked token is replaced wherever it occurs, #mm# being the month and #MI# the minutes;
  // #y# is no known token and stays as written.
  struct Place {
    std::string In, Out;
  } Places[] = {{"log_#YYYY##mm##dd#_#hh##MI##ss#.txt", "log_20240229_130405.txt"},
                {"no marks", "no marks"},
                {"#yyyy#-#yyyy#", "2024-2024"},
                {"#y#", "#y#"}};
  for (const auto& P : Places) {
    std::string S = P.In;
    ExpandDateTimePlaceholdersAt(S, T);
    EXPECT_EQ(S, P.Out);
  }
}

// The cases show the step rising by bands of the total (1 under 100, then 10, then 100). Above
// 10000 it follows a hundredth of the total rounded up, so 10001 gives 101, until the cap of 1000
// holds 1000000 at 1000. A negative total gets the smallest step, and a zero step is raised to 1.
TEST(ProgressTest, StepsFollowTheTotalUpToTheCap) {
  struct Case {
    int Total, Step;
  } Cases[] = {{-1, 1},     {99, 1},      {100, 10},    {250, 10},      {999, 10},
               {5000, 100}, {10000, 100}, {10001, 101}, {1000000, 1000}};
  for (const auto& C : Cases)
    EXPECT_EQ(ProgressStepFor(C.Total, 1000), C.Step) << C.Total;
  TMockProgressMonitor M;
  M.SetStep(0);
  EXPECT_EQ(M.Step, 1);
}

// Replaces the clock with the settable Now so elapsed and remaining times are fixed, and counts
// each Changed call to show that the display was redrawn.
class TFixedClockMonitor : public TGUIProgressMonitor {
public:
  double Now = 0;
  int Changes = 0;
  double NowTick() override { return Now; }
  void Changed() override { ++Changes; }
};

TEST(ProgressTest, DisplayOfKnownAndUnknownTotals) {
  TFixedClockMonitor M;
  M.SetControls();
  M.SetStep(10);
  M.SetTotal(250);
  M.StartTick = 0;
  M.Now = 2000;
  // At 50 of 250 after 2000 ms, the 200 left take 2000 * 200 / 50 = 8000 ms, and 50 / 250 is 20 %;
  // 50 is a multiple of the step of 10, so the bar moves.
  M.ReportProgress(50);
  EXPECT_EQ(M.InfoText, "50 records / 250 records    Elapsed: 00:00:02    Remaining: 00:00:08");
  EXPECT_EQ(M.PercentText, "20 %");
  EXPECT_EQ(M.BarPosition, 50);
  M.ReportProgress(55);
  EXPECT_EQ(M.BarPosition, 50) << "counts between steps do not update";

  // With an estimated total, the text marks it as estimated, and a count that passes it is shown
  // as a lower bound.
  M.SetEstimated(true);
  M.ReportProgress(60);
  EXPECT_EQ(M.InfoText.substr(0, 35), "60 records / 250 (estimated) record");
  // Past an estimate the count goes on, with no time left to show (not a negative one).
  M.ReportProgress(300);
  EXPECT_EQ(M.InfoText, "300 records / > 300 records    Elapsed: 00:00:02    Remaining: 00:00:00");

  M.Reset();
  // With no total, the bar's maximum stays one past the count, so 70 records give 71, and no
  // percentage is shown.
  M.SetTotal(-1);
  M.ReportProgress(70);
  EXPECT_EQ(M.InfoText.substr(0, 21), "70 records / > 70 rec");
  EXPECT_EQ(M.BarMax, 71) << "the bar grows with the count";
  EXPECT_EQ(M.InfoText.substr(M.InfoText.size() - 19), "Remaining: 00:00:00")
      << "no estimate without a total";
  EXPECT_EQ(M.PercentText, "");
  // A position past the maximum lifts the maximum to it, from 71 to 80.
  M.SetPosition(80);
  EXPECT_EQ(M.BarMax, 80);
  EXPECT_EQ(M.BarPosition, 80);
  EXPECT_GT(M.Changes, 5);
}

// Eight rows converted and two failed out of ten read give one finish line in the memo and an
// error status carrying the session's message.
TEST(ProgressTest, ConvertOutputerFinishLineAndBatchItems) {
  TProgressConvertOutputer Out;
  std::vector<std::string> Memo;
  Out.MemoAddLine = [&](const std::string& L) { Memo.push_back(L); };
  TConvertStatus St;
  St.TotalRows = 10;
  St.SourceDesc = "From File: a.csv";
  St.DestDesc = "To Table: t";
  Out.SetConvertStatus(&St);
  Out.AttachStatus();
  St.Start();
  St.ConvertedCount = 8;
  St.ErrorCount = 2;
  St.ReadCount = 10;
  St.ErrorMessage = "Write Data Error";
  St.Message = "Maxinum error count (1) exceeded. ";
  St.Finish();
  ASSERT_EQ(Memo.size(), 1u);
  // The finish line is 23 characters up to the elapsed time, which with milliseconds takes 12
  // more, so the rest starts at 35 and names the source, the destination and the failed rows.
  EXPECT_EQ(Memo[0].substr(0, 23), "8 records,    Elapsed: ");
  EXPECT_EQ(Memo[0].substr(35), ".    From File: a.csv,    To Table: t.    2 rows can not convert.");
  EXPECT_EQ(Out.Monitor->StatusText, "Error, please see log.    Maxinum error count (1) exceeded. ");
  // The bar follows the rows read, the failed ones too: all ten were.
  EXPECT_EQ(Out.Monitor->PercentText, "100 %");

  TProgressConvertOutputer Estimating;
  TConvertStatus Est;
  // A known row count flagged as unknown is shown as an estimate from the start.
  Est.TotalRows = 1000;
  Est.TotalRowsUnknown = true;
  Estimating.SetConvertStatus(&Est);
  Estimating.AttachStatus();
  Est.Start();
  EXPECT_NE(Estimating.Monitor->InfoText.find("/ 1000 (estimated) records"), std::string::npos)
      << Estimating.Monitor->InfoText;

  // Three items, the middle one failing and given no target; the count and the bar reach 2.
  TProgressBatchOutputer Batch;
  Batch.SetControls("files");
  Batch.StartBatch(nullptr);
  Batch.SetTotalItems(3);
  const char* Results[] = {"Success", "Failed", "Partly"};
  for (const char* R : Results) {
    Batch.BeginItem("item");
    Batch.SetItemStatus(R);
    if (std::string(R) != "Failed") Batch.SetTargetItem("target");
  }
  EXPECT_EQ(Batch.Done, 2) << "a failed item does not advance the bar, a partly one does";
  EXPECT_EQ(Batch.Monitor->BarPosition, 2);
  // The total is appended to the info text after four spaces, the last 21 characters.
  Batch.ShowTotalRecords(42);
  EXPECT_EQ(Batch.Monitor->InfoText.substr(Batch.Monitor->InfoText.size() - 21), "    Total Records: 42");
}

} // namespace
