#pragma once
// The progress display of a run on the output pages: a bar, a count line, a notice line (blue)
// and a percentage. A change on the window thread is drawn at once; a run on a worker thread
// changes the display there, and the window thread draws the latest state soon after (a burst of
// changes is drawn once). The outputers of a run are given their controls here.
#include "session/ProgressMonitor.h"

#include <QPointer>

#include <memory>
#include <mutex>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class TProgressBatchOutputer;
class TProgressConvertOutputer;

class TWidgetProgressMonitor : public TGUIProgressMonitor {
public:
  QPointer<QProgressBar> ProgressBar;
  QPointer<QLabel> InfoLabel;
  QPointer<QLabel> StatusLabel;
  QPointer<QLabel> PercentLabel;

  // Keeps the controls (not owned), colours the notice label blue, sets the unit word "records"
  // and resets the display.
  void SetControls(QProgressBar* bar, QLabel* info, QLabel* status, QLabel* percent);
  void Changed() override;

private:
  // What the window thread is to draw, shared with the draws queued to it.
  struct TShown {
    std::mutex Mutex;
    bool Queued = false;
    int BarMax = 0, BarPosition = 0;
    std::string Info, Status, Percent;
  };
  std::shared_ptr<TShown> Shown = std::make_shared<TShown>();
  struct TControls {
    QPointer<QProgressBar> Bar;
    QPointer<QLabel> Info, Status, Percent;
  };
  static void Draw(const TControls& controls, int barMax, int barPosition, const std::string& info,
                   const std::string& status, const std::string& percent);
};

// The single-item output page: its bar, message label, notice label, percent label and memo.
void SetOutputerControls(TProgressConvertOutputer& outputer, QProgressBar* bar, QLabel* info, QLabel* status,
                         QLabel* percent, QPlainTextEdit* memo);
// The N-item output page: its second bar and labels and the item word of the session's set.
void SetOutputerControls(TProgressBatchOutputer& outputer, QProgressBar* bar, QLabel* info, QLabel* status,
                         QLabel* percent, const std::string& unitText);
