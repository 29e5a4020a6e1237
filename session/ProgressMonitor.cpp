/*
 * Builds the texts of a progress display: a bar position and maximum, a percent, and an info line
 * of count, total, elapsed and remaining time. SetTotal comes before ReportProgress, which draws
 * only on multiples of Step; every setter ends in Changed so the display can redraw.
 */
#include "session/ProgressMonitor.h"

#include "session/TimeTexts.h"

#include <cstdio>

void TGUIProgressMonitor::SetControls() {
  UnitText = "records";
  Reset();
}

void TGUIProgressMonitor::AppendInfoText(const std::string& Text) {
  SetInfoText(InfoText + "    " + Text);
}

void TGUIProgressMonitor::SetTotal(int N) {
  Total = N;
  // -1 marks an unknown total; the bar then grows to stay one ahead of the position.
  TotalUnknown = N == -1;
  BarMax = TotalUnknown ? 0 : N;
  Changed();
}

void TGUIProgressMonitor::SetBarPosition(int P) {
  // With an unknown total, P 50 sets the maximum to 51 so the bar never shows full.
  if (TotalUnknown) BarMax = P + 1;
  if (P < 0) P = 0;
  if (P > BarMax) P = BarMax;
  BarPosition = P;
  Changed();
}

void TGUIProgressMonitor::ReportProgress(int N) {
  if (Step == 0) Step = 1;
  // With Step 10, count 25 is skipped and 30 is drawn.
  if (N % Step != 0) return;
  SetBarPosition(N);
  std::string TotalText;
  // An estimated total passed is no total any more: the count goes on past it.
  if (Total < 1 || (Estimated && N > Total)) {
    TotalText = "> " + std::to_string(N);
  } else {
    char B[64];
    // N 250 of 1000 gives "25 %".
    std::snprintf(B, sizeof B, "%.0f %%", static_cast<double>(N) * 100.0 / Total);
    PercentText = B;
    TotalText = std::to_string(Total) + (Estimated ? " (estimated)" : "");
  }
  double Elapsed = NowTick() - StartTick;
  // Without a total there is nothing to estimate (the formula would give a negative time).
  double Remaining = Total > 0 && N <= Total ? EstimateRemainingTime(Elapsed, N, Total) : 0;
  SetInfoText(std::to_string(N) + " " + UnitText + " / " + TotalText + " " + UnitText + "    Elapsed: " +
              FormatElapsedTime(Elapsed, false) + "    Remaining: " + FormatElapsedTime(Remaining, false));
}

void TGUIProgressMonitor::SetPosition(int P) {
  SetBarPosition(P);
  // Sets the maximum back to P after SetBarPosition raised it to P + 1, so the bar shows full.
  if (TotalUnknown) BarMax = P;
  if (Total > 0) {
    char B[64];
    std::snprintf(B, sizeof B, "%.0f %%", static_cast<double>(P) * 100.0 / Total);
    PercentText = B;
  }
  Changed();
}

void TGUIProgressMonitor::Reset() {
  BarPosition = 0;
  InfoText.clear();
  PercentText.clear();
  StatusText.clear();
  Changed();
}

void TGUIProgressMonitor::SetStatusText(const std::string& T) {
  StatusText = T;
  Changed();
}

void TGUIProgressMonitor::SetInfoText(const std::string& T) {
  InfoText = T;
  Changed();
}

double TGUIProgressMonitor::NowTick() {
  return TickMs();
}

// Draws about every hundredth row of large totals, capped: Total 50 gives 1, 500 gives 10, 5000
// gives 100, 123456 gives 1235, or Cap when it is smaller.
int ProgressStepFor(int Total, int Cap) {
  int Step;
  if (Total < 100)
    Step = 1;
  else if (Total < 1000)
    Step = 10;
  else if (Total < 10000)
    Step = 100;
  else
    Step = (Total + 99) / 100;
  return Step < Cap ? Step : Cap;
}
