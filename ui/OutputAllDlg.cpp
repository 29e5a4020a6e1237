/*
 * Extends the single-item run page with a group box showing progress over the whole set, placed
 * just under the current item's message line. A batch outputer drives that group's bar and labels
 * and is registered with the executor beside the item outputer, so one run feeds both lines.
 */
#include "ui/OutputAllDlg.h"

#include "session/ConvertTypeOptions.h"
#include "session/ProgressOutputer.h"
#include "session/SessionExecutor.h"
#include "ui/WidgetProgressMonitor.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TOutputAllDlg::TOutputAllDlg(const std::string& sourceType, QWidget* parent) : TOutputDlg(parent) {
  setObjectName("OutputAllDlg");
  const std::string itemKind = GetSetItemKind(sourceType);
  auto* group = new QGroupBox(QString::fromStdString("All " + itemKind), pnlClient);
  group->setObjectName("grpBatch");
  pbBatch = new QProgressBar(group);
  pbBatch->setObjectName("pbBatch");
  pbBatch->setTextVisible(false);
  lblBatchPercent = new QLabel(group);
  lblBatchPercent->setObjectName("lblBatchPercent");
  lblBatchPercent->setMinimumWidth(fontMetrics().horizontalAdvance("100 %") + 8);
  lblBatchMessage = new QLabel(group);
  lblBatchMessage->setObjectName("lblBatchMessage");
  lblBatchNotify = new QLabel(group);
  lblBatchNotify->setObjectName("lblBatchNotify");
  for (QLabel* l : {lblBatchMessage, lblBatchNotify})
    l->setWordWrap(true);
  auto* bar = new QHBoxLayout;
  bar->addWidget(pbBatch, 1);
  bar->addWidget(lblBatchPercent);
  auto* layout = new QVBoxLayout(group);
  layout->addLayout(bar);
  layout->addWidget(lblBatchMessage);
  layout->addWidget(lblBatchNotify);
  // Below the current item's line, above the output.
  ClientLayout->insertWidget(ClientLayout->indexOf(lblMessage) + 1, group);

  BatchOutputer = std::make_unique<TProgressBatchOutputer>();
  SetOutputerControls(*BatchOutputer, pbBatch, lblBatchMessage, lblBatchNotify, lblBatchPercent, itemKind);
  Executor->SetBatchOutputer(BatchOutputer.get());
}

TOutputAllDlg::~TOutputAllDlg() {
  // Members are destroyed after this body and the base destructor, which resets the executor, runs
  // later still; unhooking here keeps the executor from holding a pointer to the destroyed
  // BatchOutputer.
  Executor->SetBatchOutputer(nullptr);
}

void TOutputAllDlg::ClearDisplay() {
  TOutputDlg::ClearDisplay();
  BatchOutputer->Monitor->Reset(); // the items' line as well
}
