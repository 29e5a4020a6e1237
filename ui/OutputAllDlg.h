#pragma once
// The wizard page "Convert Data" of a session of several items (the files of a folder): the run
// page of one item, with a second progress line for the whole set (items done, failed items).
#include "ui/OutputDlg.h"

#include <memory>

class TProgressBatchOutputer;

class TOutputAllDlg : public TOutputDlg {
  Q_OBJECT
public:
  explicit TOutputAllDlg(QWidget* parent = nullptr);
  ~TOutputAllDlg() override;

  QProgressBar* pbBatch;
  QLabel* lblBatchPercent;
  QLabel* lblBatchMessage;
  QLabel* lblBatchNotify;
  std::unique_ptr<TProgressBatchOutputer> BatchOutputer;

protected:
  void ClearDisplay() override;
};
