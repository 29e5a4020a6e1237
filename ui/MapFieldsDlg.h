#pragma once
// The "Map Fields" dialog: the column map of one item of a set, edited in a grid (which source
// columns are loaded, into which destination fields, with which date format) and handed back as
// fields-map text (rows joined by "|", cells by "*": included, source field, destination field,
// date format, numeric flag).
#include <QDialog>

#include <string>

class QPushButton;
class TDestOptions;
class TMapGrid;
class TSourceOptions;

class TMapFieldsDlg : public QDialog {
  Q_OBJECT
public:
  explicit TMapFieldsDlg(QWidget* parent = nullptr);

  // The data columns of the grid (the row numbers are its header).
  enum { colInclude, colSourceField, colDestField, colDateFormat, colNullIf, colIsNumeric, colCount };

  TMapGrid* grdFieldMap;
  QPushButton* btnSelectAll;
  QPushButton* btnSelectNone;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

  TSourceOptions* SourceOptions = nullptr; // set by the caller, not owned
  TDestOptions* DestOptions = nullptr;
  std::string FieldsText; // the result of OK
  bool OK = false;

  // Fills the grid from a fields-map text over the source's columns and the destination's
  // fields (the text is applied to both options).
  void LoadMap(const std::string& fieldsText);
  // Shows the dialog; true when the user confirmed a valid map.
  bool Execute();

  void OKBtnClick();
  void CancelBtnClick();
  void btnSelectAllClick();
  void btnSelectNoneClick();
  bool ValidateMap();
  std::string BuildMapText() const;
};
