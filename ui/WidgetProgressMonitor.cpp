/*
 * Draws the progress of a run into a bar and three labels, whichever thread the run reports from.
 * On the window thread a change is drawn at once; from another thread the latest values are copied
 * into the shared TShown under its mutex, and at most one draw is queued to the window thread,
 * which reads the newest values when it runs. Controls are held as QPointer, so a draw after a
 * control is destroyed skips that control. SetOutputerControls gives a run's outputers a new
 * monitor and, for the single-item page, memo writers that likewise go through the window thread.
 */
#include "ui/WidgetProgressMonitor.h"

#include "session/ProgressOutputer.h"
#include "ui/BackgroundTask.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

namespace {

// True on the window thread, and also when no application object exists, so such code draws
// directly.
bool OnWindowThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

} // namespace

void TWidgetProgressMonitor::SetControls(QProgressBar* bar, QLabel* info, QLabel* status, QLabel* percent) {
  ProgressBar = bar;
  InfoLabel = info;
  StatusLabel = status;
  PercentLabel = percent;
  for (QLabel* l : {info, status, percent})
    if (l) l->setTextFormat(Qt::PlainText);
  if (status) {
    QPalette p = status->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    status->setPalette(p);
  }
  TGUIProgressMonitor::SetControls();
  // Nothing counted yet: an empty bar (a new QProgressBar would be Qt's moving busy indicator
  // once its maximum is 0).
  Draw({ProgressBar, InfoLabel, StatusLabel, PercentLabel}, BarMax, BarPosition, InfoText, StatusText,
       PercentText);
}

void TWidgetProgressMonitor::Changed() {
  if (OnWindowThread()) {
    Draw({ProgressBar, InfoLabel, StatusLabel, PercentLabel}, BarMax, BarPosition, InfoText, StatusText,
         PercentText);
    return;
  }
  // Each change from a worker overwrites the pending values; only the first change since the last
  // draw posts one.
  std::lock_guard<std::mutex> lock(Shown->Mutex);
  Shown->BarMax = BarMax;
  Shown->BarPosition = BarPosition;
  Shown->Info = InfoText;
  Shown->Status = StatusText;
  Shown->Percent = PercentText;
  // A draw is already queued and will pick these values up, so a burst of changes costs a single
  // draw.
  if (Shown->Queued) return;
  Shown->Queued = true;
  // The draw takes the state of its own time, not of the change that queued it.
  TBackgroundTask::Post(
      [controls = TControls{ProgressBar, InfoLabel, StatusLabel, PercentLabel}, shown = Shown] {
        int barMax, barPosition;
        std::string info, status, percent;
        {
          std::lock_guard<std::mutex> lock(shown->Mutex);
          // Cleared under the lock before copying, so a change that arrives after the copy queues
          // a fresh draw instead of being lost.
          shown->Queued = false;
          barMax = shown->BarMax;
          barPosition = shown->BarPosition;
          info = shown->Info;
          status = shown->Status;
          percent = shown->Percent;
        }
        // Drawn outside the lock, so a worker reporting meanwhile is not held up by the painting.
        Draw(controls, barMax, barPosition, info, status, percent);
      });
}

void TWidgetProgressMonitor::Draw(const TControls& controls, int barMax, int barPosition,
                                  const std::string& info, const std::string& status,
                                  const std::string& percent) {
  if (QProgressBar* bar = controls.Bar) {
    // A bar whose maximum equals its minimum is Qt's busy indicator, which moves on its own:
    // nothing known to count yet shows as an empty bar instead.
    const int max = barMax > 0 ? barMax : 1;
    bar->setMaximum(max);
    // The position is capped at the maximum: position 12 of maximum 10 draws a full bar.
    bar->setValue(std::min(barPosition, max));
    // repaint paints at once instead of waiting for the event loop.
    bar->repaint();
  }
  auto show = [](QLabel* label, const std::string& text) {
    if (!label) return;
    const QString t = QString::fromStdString(text);
    // Unchanged text is skipped, so repeated equal reports cause no repaint.
    if (label->text() == t) return;
    label->setText(t);
    label->setToolTip(t);
    label->repaint();
  };
  show(controls.Info, info);
  show(controls.Status, status);
  show(controls.Percent, percent);
}

void SetOutputerControls(TProgressConvertOutputer& outputer, QProgressBar* bar, QLabel* info, QLabel* status,
                         QLabel* percent, QPlainTextEdit* memo) {
  auto monitor = std::make_unique<TWidgetProgressMonitor>();
  monitor->SetControls(bar, info, status, percent);
  outputer.Monitor = std::move(monitor);
  // The writers capture a guarded pointer: once the memo is destroyed, a line or clear still
  // queued does nothing.
  QPointer<QPlainTextEdit> target = memo;
  if (memo) {
    // A run on a worker thread writes its lines through the window thread, in their order.
    outputer.MemoAddLine = [target](const std::string& line) {
      auto add = [target, text = QString::fromStdString(line)] {
        if (target) target->appendPlainText(text);
      };
      if (OnWindowThread())
        add();
      else
        TBackgroundTask::Post(add, target);
    };
    outputer.MemoClear = [target] {
      auto clear = [target] {
        if (target) target->clear();
      };
      if (OnWindowThread())
        clear();
      else
        TBackgroundTask::Post(clear, target);
    };
  } else {
    // Without a memo both writers are emptied, replacing any set before.
    outputer.MemoAddLine = nullptr;
    outputer.MemoClear = nullptr;
  }
}

void SetOutputerControls(TProgressBatchOutputer& outputer, QProgressBar* bar, QLabel* info, QLabel* status,
                         QLabel* percent, const std::string& unitText) {
  auto monitor = std::make_unique<TWidgetProgressMonitor>();
  monitor->SetControls(bar, info, status, percent);
  outputer.Monitor = std::move(monitor);
  outputer.SetControls(unitText);
}
