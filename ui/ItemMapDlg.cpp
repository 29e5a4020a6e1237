/*
 * Runs the wizard's Map Items page on a TMapGrid with one row per source item. InitPage takes the
 * session's item map and its source and destination sides from the page entry, then FillGrid lays
 * out the rows. Editing a destination cell or pressing a row's Fields button goes through the
 * sides and the fields mapper, which read and write each row's column map, keyed by the source
 * item's name. SaveToSession writes the rows back into ItemMapOptions, and Check validates them.
 * The Filling flag keeps the grid's own writes from firing the edit handlers.
 */
#include "ui/ItemMapDlg.h"

#include "core/Prompter.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "session/ConvertSession.h"
#include "ui/FieldsMapper.h"
#include "ui/MapFieldsDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>

#include <unordered_map>

TItemMapDlg::TItemMapDlg(QWidget* parent) : TWizardDlg(parent) {
  setObjectName("TItemMapDlg");
  grdItems = new TMapGrid(pnlClient);
  grdItems->setObjectName("grdItems");
  using K = TMapGrid::TColumnKind;
  grdItems->SetColumns(
      {tr("Include"), tr("Source Item"), tr("Destination Item"), tr("Fields"), tr("Result"), tr("Rows")},
      {K::Check, K::ReadOnly, K::PickList, K::ReadOnly, K::ReadOnly, K::ReadOnly});
  grdItems->setColumnHidden(colResult, true);
  grdItems->setColumnHidden(colRows, true);
  grdItems->horizontalHeader()->setStretchLastSection(false);
  grdItems->horizontalHeader()->setSectionResizeMode(colSourceItem, QHeaderView::Stretch);
  grdItems->horizontalHeader()->setSectionResizeMode(colDestItem, QHeaderView::Stretch);
  // Column widths follow the pixel width of the header text and of the button caption in the
  // dialog's font, so neither is clipped.
  grdItems->setColumnWidth(colInclude, fontMetrics().horizontalAdvance("Include") + 24);
  grdItems->setColumnWidth(colFields, fontMetrics().horizontalAdvance(ClickToConfig) + 32);
  pnlWorkBottom = new QWidget(pnlClient);
  pnlWorkBottom->setObjectName("pnlWorkBottom");
  btnSelectAll = new QPushButton(tr("Select All"), pnlWorkBottom);
  btnSelectAll->setObjectName("btnSelectAll");
  btnSelectNone = new QPushButton(tr("Select None"), pnlWorkBottom);
  btnSelectNone->setObjectName("btnSelectNone");
  auto* bottom = new QHBoxLayout(pnlWorkBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->addWidget(btnSelectAll);
  bottom->addWidget(btnSelectNone);
  bottom->addStretch(1);
  ClientLayout->addWidget(grdItems, 1);
  ClientLayout->addWidget(pnlWorkBottom);

  MapFieldsDlg = std::make_unique<TMapFieldsDlg>(this);
  FieldsMapper = std::make_unique<TFieldsMapper>();
  connect(btnSelectAll, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
  connect(btnSelectNone, &QPushButton::clicked, this, [this] { btnSelectNoneClick(); });
  // itemChanged fires for every cell write, the programmatic ones in FillGrid included; Filling
  // limits the handler to user edits, and only the destination column rebuilds a map.
  connect(grdItems, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!Filling && item->column() == colDestItem) Guard([&] { grdItemsPickListSelect(item->row()); });
  });
}

TItemMapDlg::~TItemMapDlg() = default;

bool TItemMapDlg::IsFileSet() const {
  return DestIsFileSet;
}

std::string TItemMapDlg::SourceItem(int row) const {
  return grdItems->Cell(row, colSourceItem);
}

std::string TItemMapDlg::DestItem(int row) const {
  return grdItems->Cell(row, colDestItem);
}

bool TItemMapDlg::Included(int row) const {
  return grdItems->Cell(row, colInclude) == "1";
}

QPushButton* TItemMapDlg::FieldsButton(int row) const {
  return qobject_cast<QPushButton*>(grdItems->cellWidget(row, colFields));
}

void TItemMapDlg::InitPage(const TPageEntry& entry) {
  // A page without a source set or an item map cannot be shown at all, so InitPage refuses before
  // any member is set.
  if (!entry.SourceSet || !entry.ItemMap) throw Exception("TItemMapDlg: the session maps no set to a set");
  SourceSetOptions = entry.SourceSet;
  ItemMapOptions = entry.ItemMap;
  SourceSide = ItemMapOptions->SourceSide.get();
  DestSide = ItemMapOptions->DestSide.get();
  DestIsFileSet = entry.DestIsFileSet;
  FillGrid();
  // File targets have no column maps, and a page opened from a saved session keeps its stored
  // maps, so default maps are built only for a fresh page and only for rows whose target already
  // exists.
  if (IsFileSet() || entry.FromSession) return;
  for (int r = 0; r < grdItems->rowCount(); ++r)
    if (DestItem(r) != ToBeCreated) BuildRowFields(r);
}

void TItemMapDlg::FillGrid() {
  // Set before any cell is written and cleared only at the end, so none of the SetCell calls below
  // reach grdItemsPickListSelect.
  Filling = true;
  const bool fileSet = IsFileSet();
  grdItems->setColumnHidden(colDestItem, fileSet);
  grdItems->setColumnHidden(colFields, fileSet);
  pnlWorkBottom->setVisible(!fileSet);
  // Destination names by their normalised form, for the default of each item.
  std::unordered_map<std::string, std::string> existing;
  if (!fileSet) {
    QStringList pickList;
    for (const std::string& name : DestSide->GetItemList()) {
      pickList << QString::fromStdString(name);
      // Keyed by lower case so the match ignores case: with "Customers" in the list, a wanted name
      // of "customers" finds it, and the cell shows "Customers", the list's own spelling.
      existing.emplace(platform::rtl::LowerCase(name), name);
    }
    // ToBeCreated is always the last choice, after every existing destination item.
    pickList << ToBeCreated;
    grdItems->SetPickList(colDestItem, pickList);
  }
  const std::vector<std::string> items = SourceSide->GetItemList();
  // Emptying the grid first drops the rows and cell widgets of an earlier fill before the new row
  // count is set.
  grdItems->setRowCount(0);
  grdItems->SetRowCount(static_cast<int>(items.size()));
  for (int r = 0; r < static_cast<int>(items.size()); ++r) {
    grdItems->SetCell(r, colInclude, "1");
    grdItems->SetCell(r, colSourceItem, items[r]);
    if (fileSet) continue;
    const std::string wanted = DestSide->NormalizeName(SourceSide->GetDefaultDestName(items[r]));
    auto found = existing.find(platform::rtl::LowerCase(wanted));
    grdItems->SetCell(r, colDestItem, found != existing.end() ? found->second : std::string(ToBeCreated));
    grdItems->SetCell(r, colFields, ClickToConfig);
    auto* fields = new QPushButton(tr(ClickToConfig));
    grdItems->setCellWidget(r, colFields, fields);
    // The handler searches the grid for its own button at click time instead of capturing a row
    // number, so it reaches whatever row the button sits in when clicked.
    connect(fields, &QPushButton::clicked, this, [this, fields] {
      for (int row = 0; row < grdItems->rowCount(); ++row)
        if (grdItems->cellWidget(row, colFields) == fields) Guard([&] { grdItemsEditButtonClick(row); });
    });
  }
  Filling = false;
}

void TItemMapDlg::BuildRowFields(int row) {
  // The source side is selected by row index and the destination side by name; the fields mapper
  // then reads both sides' options, and its default text is stored under the source item's name.
  SourceSide->SelectItem(row);
  DestSide->SelectItem(DestItem(row));
  FieldsMapper->SourceOptions = &SourceSide->GetSourceOptions();
  FieldsMapper->DestOptions = &DestSide->GetDestOptions();
  FieldsMapper->BuildDefaultFieldsText();
  DestSide->SetFieldsText(SourceItem(row), FieldsMapper->FieldsText);
}

void TItemMapDlg::grdItemsPickListSelect(int row) {
  // Picking ToBeCreated stores an empty map, because there is no existing target to map columns to
  // yet.
  if (DestItem(row) != ToBeCreated)
    BuildRowFields(row);
  else
    DestSide->SetFieldsText(SourceItem(row), "");
}

void TItemMapDlg::grdItemsEditButtonClick(int row) {
  const std::string dest = DestItem(row);
  // Without an existing destination there are no columns to map, so the dialog is not opened.
  if (dest.empty() || dest == ToBeCreated) {
    ShowMessage("Please enter existing Destination Item");
    return;
  }
  SourceSide->SelectItem(row);
  DestSide->SelectItem(dest);
  MapFieldsDlg->SourceOptions = &SourceSide->GetSourceOptions();
  MapFieldsDlg->DestOptions = &DestSide->GetDestOptions();
  MapFieldsDlg->LoadMap(DestSide->GetFieldsText(SourceItem(row)));
  // The dialog starts from the stored map, and only an accepted result replaces it.
  if (MapFieldsDlg->Execute()) DestSide->SetFieldsText(SourceItem(row), MapFieldsDlg->FieldsText);
}

void TItemMapDlg::btnSelectAllClick() {
  TFieldsMapper::SelectAllRows(*grdItems, colInclude);
}

void TItemMapDlg::btnSelectNoneClick() {
  TFieldsMapper::SelectNoRows(*grdItems, colInclude);
}

void TItemMapDlg::SaveToSession() {
  // Items is rebuilt from scratch on each save. File targets keep only the included names, and the
  // source list is narrowed to them; SetAllItems is true only when every row is included, so 5 of
  // 5 rows gives true and 4 of 5 gives false.
  ItemMapOptions->Items.clear();
  if (IsFileSet()) {
    std::vector<std::string> names;
    for (int r = 0; r < grdItems->rowCount(); ++r)
      if (Included(r)) names.push_back(SourceItem(r));
    BuildItemMapItems(ItemMapOptions->Items, names);
    SourceSide->SetItemList(names);
    SourceSide->SetAllItems(static_cast<int>(names.size()) == grdItems->rowCount());
    return;
  }
  // Set targets save every row, with its include flag, whether or not it is included.
  for (int r = 0; r < grdItems->rowCount(); ++r)
    ItemMapOptions->Items.push_back(TItemMapItem{Included(r), SourceItem(r), DestItem(r)});
}

// Always returns false, so a check can return its result directly; a row of -1 moves the focus to
// the grid instead of selecting a row.
bool TItemMapDlg::Refuse(const std::string& message, int row) {
  ShowMessage(message);
  if (row >= 0)
    grdItems->SelectRow(row);
  else
    grdItems->setFocus();
  return false;
}

bool TItemMapDlg::CheckItems() {
  bool any = false;
  // The loop stops at the first included row.
  for (int r = 0; r < grdItems->rowCount() && !any; ++r)
    any = Included(r);
  if (!any) return Refuse("please select map items", -1);
  const bool withDest = !grdItems->isColumnHidden(colDestItem);
  for (int r = 0; r < grdItems->rowCount(); ++r) {
    if (!Included(r)) continue;
    // Messages count rows from 1: grid row 0 is reported as "at 1".
    const std::string n = std::to_string(r + 1);
    if (SourceItem(r).empty()) return Refuse("please select Source Item at " + n, r);
    // With file targets the destination column is hidden, so only the source name is checked.
    if (!withDest) continue;
    const std::string dest = DestItem(r);
    if (dest.empty()) return Refuse("please select Destination Item at " + n, r);
    // A row going to ToBeCreated has no column map to validate.
    if (dest == ToBeCreated) continue;
    std::string problem;
    try {
      problem = FieldsMapper->ValidateFieldsText(DestSide->GetFieldsText(SourceItem(r)));
    } catch (const Exception& e) {
      // A stored map that cannot be read is a problem of that row, not of the page.
      problem = e.what();
    }
    if (!problem.empty()) return Refuse(problem + " at " + n + " - " + SourceItem(r) + " - " + dest, r);
  }
  if (!withDest) return true;
  // Two included rows may not go to the same existing item. If rows 2 and 5 (counted from 1) both
  // pick one item, the message names #5 and #2. ToBeCreated may repeat, and the comparison is
  // exact, letter case included.
  std::unordered_map<std::string, int> firstOf;
  for (int r = 0; r < grdItems->rowCount(); ++r) {
    if (!Included(r) || DestItem(r) == ToBeCreated) continue;
    auto [it, fresh] = firstOf.emplace(DestItem(r), r);
    if (!fresh)
      return Refuse("Destination item #" + std::to_string(r + 1) + " should not same as Destination item #" +
                        std::to_string(it->second + 1) + " please change it.",
                    r);
  }
  return true;
}
