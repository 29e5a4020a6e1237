#pragma once
// "View Data": the rows of one query in a grid with a record count, modal (the run page's View
// shows the target table with it). The rows are read in blocks as the grid scrolls, so a table
// of any size opens at once.
#include <QDialog>

#include <string>

class QLabel;
class QPushButton;
class QTableView;
class QToolButton;
class TDBObjectFactory;
class TQueryRowModel;

class TViewDataForm : public QDialog {
  Q_OBJECT
public:
  explicit TViewDataForm(QWidget* parent = nullptr);
  ~TViewDataForm() override;

  // The navigator: first, previous, next and last row.
  QToolButton* btnFirst;
  QToolButton* btnPrior;
  QToolButton* btnNext;
  QToolButton* btnLast;
  QLabel* txtCount;
  QTableView* grdData;
  QPushButton* btnClose;
  TQueryRowModel* qrySql;
  TDBObjectFactory* DBObjectFactory = nullptr; // not owned

  void SetDBObjectFactory(TDBObjectFactory* factory);
  // Opens the query and shows its rows modally; the query is closed when the window closes.
  bool ShowData(const std::string& sql);
  // Opens the query and fills the window without showing it.
  void OpenData(const std::string& sql);
  void CloseData();

  // Shows the rows of a select statement on the destination connection (the run page's View).
  static void ShowTable(const std::string& caption, const std::string& sql);

private:
  void MoveTo(int row);
};
