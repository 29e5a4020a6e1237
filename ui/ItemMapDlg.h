#pragma once
// The "Map Items" page of a wizard whose source and target are both sets: one row per source
// item, whether it is converted, which existing target it goes to (or that a new one is to be
// created), and its column map, edited in the Map Fields dialog. When the targets are files the
// page only chooses the items.
#include "ui/WizardDlg.h"

#include <memory>
#include <string>

class QPushButton;
class QWidget;
class TMapGrid;
class TDestItemMapSide;
class TFieldsMapper;
class TMapFieldsDlg;
class TNItemSourceSetOptions;
class TNToNItemMapOptions;
class TSourceItemMapSide;

class TItemMapDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TItemMapDlg(QWidget* parent = nullptr);
  ~TItemMapDlg() override;

  enum { colInclude, colSourceItem, colDestItem, colFields, colResult, colRows, colCount };
  static constexpr const char* ToBeCreated = "To Be Created";
  static constexpr const char* ClickToConfig = "Click To Config";

  TMapGrid* grdItems;
  QWidget* pnlWorkBottom;
  QPushButton* btnSelectAll;
  QPushButton* btnSelectNone;
  std::unique_ptr<TMapFieldsDlg> MapFieldsDlg;
  std::unique_ptr<TFieldsMapper> FieldsMapper;

  TNItemSourceSetOptions* SourceSetOptions = nullptr; // the session's models, from the page's entry
  TNToNItemMapOptions* ItemMapOptions = nullptr;
  TSourceItemMapSide* SourceSide = nullptr;
  TDestItemMapSide* DestSide = nullptr;

  void FillGrid();
  void BuildRowFields(int row);
  bool CheckItems();
  void grdItemsPickListSelect(int row);
  void grdItemsEditButtonClick(int row);
  void btnSelectAllClick();
  void btnSelectNoneClick();

  // The targets are files (the map only chooses the items).
  bool IsFileSet() const;
  std::string SourceItem(int row) const;
  std::string DestItem(int row) const;
  bool Included(int row) const;
  // The Fields button of a row.
  QPushButton* FieldsButton(int row) const;

protected:
  void InitPage(const TPageEntry& entry) override;
  void SaveToSession() override;
  bool Check() override { return CheckItems(); }

private:
  bool Refuse(const std::string& message, int row);
  bool Filling = false;
  bool DestIsFileSet = false;
};
