#pragma once
// The progress display of a run on the output pages: a bar, a count line, a notice line (blue)
// and a percentage, drawn at once on every change because the run lets the event loop work only
// now and then. The outputers of a run are given their controls here.
#include "session/ProgressMonitor.h"

#include <QPointer>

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
};

// The single-item output page: its bar, message label, notice label, percent label and memo.
void SetOutputerControls(TProgressConvertOutputer& outputer, QProgressBar* bar, QLabel* info, QLabel* status,
                         QLabel* percent, QPlainTextEdit* memo);
// The N-item output page: its second bar and labels and the item word of the session's set.
void SetOutputerControls(TProgressBatchOutputer& outputer, QProgressBar* bar, QLabel* info, QLabel* status,
                         QLabel* percent, const std::string& unitText);
