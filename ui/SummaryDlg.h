#pragma once
// The wizard page "Summary": what the session will do, which rows it converts (all, or a number
// of rows after some skipped ones), how many failed rows it tolerates and where its log goes.
// The preview page (for a table target) also shows the sample rows under the field names they
// go to and refuses a log file that is the source or the output file.
#include "ui/WizardDlg.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;
class QVBoxLayout;
class TDestOptions;
class TFileNameEdit;
class TFileSourceOptions;
class TSourceOptions;

class TSimpleSummaryDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TSimpleSummaryDlg(QWidget* parent = nullptr);

  QPlainTextEdit* memSummary;
  QComboBox* cbbConvertRows;
  QSpinBox* edtConvertRows;
  QSpinBox* edtSkipRows;
  QSpinBox* edtErrorsToAllow;
  TFileNameEdit* edtLogFile;

  void cbbConvertRowsChange();

protected:
  void InitPage(const TPageEntry& entry) override;
  void SaveToSession() override;
  // Where the preview page puts its preview (between the summary and the run settings).
  QVBoxLayout* PreviewPlace;
};

class TPreviewSummaryDlg : public TSimpleSummaryDlg {
  Q_OBJECT
public:
  explicit TPreviewSummaryDlg(QWidget* parent = nullptr);

  QTableWidget* grdPreview;
  // The session's source and target, as the wizard handed them.
  TSourceOptions* SourceOptions = nullptr;
  TFileSourceOptions* FileSourceOptions = nullptr; // the source when it is a file
  TDestOptions* DestOptions = nullptr;

  bool CheckLogFileName();
  void BuildPreview();

protected:
  void InitPage(const TPageEntry& entry) override;
  bool Check() override { return CheckLogFileName(); }
};
