#include "ui/WidgetProgressMonitor.h"

#include "session/ProgressOutputer.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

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
}

void TWidgetProgressMonitor::Changed() {
  if (ProgressBar) {
    ProgressBar->setMaximum(BarMax);
    ProgressBar->setValue(BarPosition);
    ProgressBar->repaint();
  }
  auto show = [](QLabel* label, const std::string& text) {
    if (!label) return;
    const QString t = QString::fromStdString(text);
    if (label->text() == t) return;
    label->setText(t);
    label->setToolTip(t);
    label->repaint();
  };
  show(InfoLabel, InfoText);
  show(StatusLabel, StatusText);
  show(PercentLabel, PercentText);
}

void SetOutputerControls(TProgressConvertOutputer& outputer, QProgressBar* bar, QLabel* info, QLabel* status,
                         QLabel* percent, QPlainTextEdit* memo) {
  auto monitor = std::make_unique<TWidgetProgressMonitor>();
  monitor->SetControls(bar, info, status, percent);
  outputer.Monitor = std::move(monitor);
  QPointer<QPlainTextEdit> target = memo;
  if (memo) {
    outputer.MemoAddLine = [target](const std::string& line) {
      if (target) target->appendPlainText(QString::fromStdString(line));
    };
    outputer.MemoClear = [target] {
      if (target) target->clear();
    };
  } else {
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
