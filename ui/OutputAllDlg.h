#pragma once
// The wizard page "Convert Data" of a session of several items (the files of a folder): the run
// page of one item, with a second progress line for the whole set (items done, failed items).
#include "ui/OutputDlg.h"

#include <memory>
#include <string>

class TProgressBatchOutputer;

class TOutputAllDlg : public TOutputDlg {
  Q_OBJECT
public:
  // SourceType: the set's source kind ("ExcelSet"), which names its items in the set's progress.
  explicit TOutputAllDlg(const std::string& sourceType, QWidget* parent = nullptr);
  ~TOutputAllDlg() override;

  QProgressBar* pbBatch;
  QLabel* lblBatchPercent;
  QLabel* lblBatchMessage;
  QLabel* lblBatchNotify;
  std::unique_ptr<TProgressBatchOutputer> BatchOutputer;

protected:
  void ClearDisplay() override;
};
