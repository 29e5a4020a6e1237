#pragma once
// Turns counts into the progress display of a run: a bar, a percentage, a count line and a
// notice line. TGUIProgressMonitor keeps what the display shows; the window run subclasses it
// and draws in Changed. TMockProgressMonitor is for places without a display.
#include <string>

class TProgressMonitor {
public:
  TProgressMonitor() = default;
  TProgressMonitor(const TProgressMonitor&) = delete;
  TProgressMonitor& operator=(const TProgressMonitor&) = delete;
  virtual ~TProgressMonitor() = default;

  double StartTick = 0; // milliseconds, set by the owner when counting starts
  int Step = 1;         // progress is shown only for multiples of Step
  std::string UnitText;
  bool Estimated = false;

  void SetStep(int N) { Step = N == 0 ? 1 : N; }
  void SetEstimated(bool Flag) { Estimated = Flag; }
  virtual void SetTotal(int Total) = 0;
  virtual void ReportProgress(int Count) = 0;
  virtual void SetPosition(int Position) = 0;
  virtual void Reset() = 0;
  virtual void SetStatusText(const std::string& Text) = 0;
  virtual void SetInfoText(const std::string& Text) = 0;
};

class TMockProgressMonitor : public TProgressMonitor {
public:
  void SetTotal(int) override {}
  void ReportProgress(int) override {}
  void SetPosition(int) override {}
  void Reset() override {}
  void SetStatusText(const std::string&) override {}
  void SetInfoText(const std::string&) override {}
};

class TGUIProgressMonitor : public TProgressMonitor {
public:
  // What the display shows.
  int BarMax = 0;
  int BarPosition = 0;
  std::string InfoText;
  std::string StatusText; // notices, shown in blue
  std::string PercentText;
  int Total = -1; // -1: unknown
  bool TotalUnknown = false;

  // Sets the unit word "records" and resets the display.
  void SetControls();
  void AppendInfoText(const std::string& Text);
  void SetTotal(int N) override;
  void ReportProgress(int N) override;
  void SetPosition(int P) override;
  void Reset() override;
  void SetStatusText(const std::string& T) override;
  void SetInfoText(const std::string& T) override;
  // Called after every change of the display, which must show it at once (the run lets the
  // window system work only now and then).
  virtual void Changed() {}
  // The current tick in milliseconds; tests replace it.
  virtual double NowTick();

private:
  void SetBarPosition(int P);
};

// The progress step for a total: 1 below 100, 10 below 1000, 100 below 10000, else a
// hundredth (rounded up); never above Cap.
int ProgressStepFor(int Total, int Cap);
