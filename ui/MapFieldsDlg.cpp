/*
 * Edits the column map of one item in a grid and returns it as fields-map text. The caller sets
 * SourceOptions and DestOptions, calls LoadMap and then Execute. LoadMap first applies the given
 * text to both options, then builds one row per source column from them. OKBtnClick checks the
 * rows with ValidateMap, stores BuildMapText in FieldsText and sets OK, which Execute returns once
 * the modal loop ends.
 */
#include "ui/MapFieldsDlg.h"

#include "core/Prompter.h"
#include "session/DestOptions.h"
#include "session/SourceOptions.h"
#include "ui/FieldsMapper.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include <unordered_map>

namespace {

// Converts each string in order; an empty vector gives an empty list.
QStringList ToQt(const std::vector<std::string>& list) {
  QStringList out;
  for (const auto& s : list)
    out << QString::fromStdString(s);
  return out;
}

} // namespace

TMapFieldsDlg::TMapFieldsDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("TMapFieldsDlg");
  setWindowTitle(tr("Map Fields"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setModal(true);
  grdFieldMap = new TMapGrid(this);
  grdFieldMap->setObjectName("grdFieldMap");
  using K = TMapGrid::TColumnKind;
  // The titles and the kinds are matched by position with the col enum, because every cell is
  // addressed through those constants, so a new column must be added to all three in the same
  // place.
  grdFieldMap->SetColumns({tr("Include"), tr("Source Field"), tr("Destination Field"), tr("Date Format"),
                           tr("NULLIF"), tr("Is Numeric")},
                          {K::Check, K::ReadOnly, K::PickList, K::PickList, K::Text, K::Check});
  // Hidden columns still hold values: Is Numeric is filled by LoadMap and written out by
  // BuildMapText.
  grdFieldMap->setColumnHidden(colNullIf, true);
  grdFieldMap->setColumnHidden(colIsNumeric, true);
  // The two name columns share the width; the date formats keep theirs, without a scroll bar.
  grdFieldMap->horizontalHeader()->setStretchLastSection(false);
  grdFieldMap->horizontalHeader()->setSectionResizeMode(colSourceField, QHeaderView::Stretch);
  grdFieldMap->horizontalHeader()->setSectionResizeMode(colDestField, QHeaderView::Stretch);
  // Widths are measured in the dialog font: Include is measured from its untranslated title, and
  // Date Format from a long date-and-time pattern, each plus padding.
  grdFieldMap->setColumnWidth(colInclude, fontMetrics().horizontalAdvance("Include") + 24);
  grdFieldMap->setColumnWidth(colDateFormat, fontMetrics().horizontalAdvance("yyyy-mm-dd hh24:mi:ss") + 40);
  btnSelectAll = new QPushButton(tr("Select All"), this);
  btnSelectAll->setObjectName("btnSelectAll");
  btnSelectNone = new QPushButton(tr("Select None"), this);
  btnSelectNone->setObjectName("btnSelectNone");
  OKBtn = new QPushButton(tr("OK"), this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(tr("Cancel"), this);
  CancelBtn->setObjectName("CancelBtn");

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnSelectAll);
  buttons->addWidget(btnSelectNone);
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grdFieldMap, 1);
  layout->addLayout(buttons);
  // The starting size is about 100 average characters wide and 24 text lines tall.
  resize(fontMetrics().averageCharWidth() * 100, fontMetrics().lineSpacing() * 24);

  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  connect(btnSelectAll, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
  connect(btnSelectNone, &QPushButton::clicked, this, [this] { btnSelectNoneClick(); });
}

// Both option pointers are dereferenced, so they must be set first. The text is applied before any
// row is read, so the grid shows the options as the text left them.
void TMapFieldsDlg::LoadMap(const std::string& fieldsText) {
  grdFieldMap->SetPickList(colDestField, ToQt(DestOptions->NewFieldList()));
  TFieldsMapper::SetDateFormatPickList(*grdFieldMap, *DestOptions, colDateFormat);
  TFieldsMapStringTranslator translator;
  translator.SourceOptions = SourceOptions;
  translator.DestOptions = DestOptions;
  translator.ApplyFieldsText(fieldsText);

  const auto& names = SourceOptions->ColumnNames;
  // Dropping every row first means that SetRowCount starts from empty rows and no cell of an
  // earlier load survives.
  grdFieldMap->setRowCount(0);
  grdFieldMap->SetRowCount(static_cast<int>(names.size()));
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    const bool selected = SourceOptions->IsColumnSelected(i);
    // c is the position of column i among the selected columns, and it indexes the destination
    // fields. For example, with columns 0, 2 and 3 selected, column 3 gets c = 2 and shows
    // destination field 2. Unselected columns get -1.
    const int c = selected ? SourceOptions->IndexOfSelectedColumn(i) : -1;
    // A selected column with no destination field at its position shows a blank destination and
    // date format and a numeric flag of "0".
    const bool mapped = c >= 0 && c < DestOptions->GetFieldCount();
    grdFieldMap->SetCell(i, colInclude, selected ? "1" : "0");
    grdFieldMap->SetCell(i, colSourceField, names[i]);
    grdFieldMap->SetCell(i, colDestField, mapped ? DestOptions->GetFieldName(c) : "");
    grdFieldMap->SetCell(i, colDateFormat, mapped ? DestOptions->GetDateFormat(c) : "");
    grdFieldMap->SetCell(i, colIsNumeric, mapped && DestOptions->IsNumericField(c) ? "1" : "0");
  }
}

// OK is reset so that closing the dialog any other way (Cancel, Esc, the title bar) returns false.
bool TMapFieldsDlg::Execute() {
  OK = false;
  exec();
  return OK;
}

// The first pass requires a destination for each included row and at least one included row. The
// second pass rejects a destination used twice. A row counts as included unless its Include cell
// is exactly "0".
bool TMapFieldsDlg::ValidateMap() {
  // Reports the problem, selects the offending row (or focuses the grid when no row applies) and
  // ends validation with false.
  auto fail = [this](const std::string& message, int row) {
    ShowMessage(message);
    if (row >= 0)
      grdFieldMap->SelectRow(row);
    else
      grdFieldMap->setFocus();
    return false;
  };
  bool any = false;
  for (int r = 0; r < grdFieldMap->rowCount(); ++r) {
    if (grdFieldMap->Cell(r, colInclude) == "0") continue;
    any = true;
    if (grdFieldMap->Cell(r, colDestField).empty())
      return fail("please config Destination field #" + std::to_string(r + 1), r);
  }
  if (!any) return fail("please select fields.", -1);
  // emplace keeps the first row stored for a name, so it->second is the earlier row. For example,
  // if rows 2 and 5 both map to ID, the message names #5 and #2.
  std::unordered_map<std::string, int> firstOf;
  for (int r = 0; r < grdFieldMap->rowCount(); ++r) {
    if (grdFieldMap->Cell(r, colInclude) == "0") continue;
    auto [it, fresh] = firstOf.emplace(grdFieldMap->Cell(r, colDestField), r);
    if (!fresh)
      return fail("Destination field #" + std::to_string(r + 1) + " should not same as Destination field #" +
                      std::to_string(it->second + 1) + " please change it.",
                  r);
  }
  return true;
}

// Every row is written, including excluded rows. Rows are joined by "|" and cells by "*", and the
// flags become "-1" or "0". For example, an included Name→NAME row with no date format that is not
// numeric gives "-1*Name*NAME**0".
std::string TMapFieldsDlg::BuildMapText() const {
  std::string text;
  for (int r = 0; r < grdFieldMap->rowCount(); ++r) {
    if (r) text += "|";
    text += (grdFieldMap->Cell(r, colInclude) == "1" ? "-1" : "0") + std::string("*") +
            grdFieldMap->Cell(r, colSourceField) + "*" + grdFieldMap->Cell(r, colDestField) + "*" +
            grdFieldMap->Cell(r, colDateFormat) + "*" +
            (grdFieldMap->Cell(r, colIsNumeric) == "1" ? "-1" : "0");
  }
  return text;
}

// On a failed check the dialog stays open and FieldsText keeps its earlier value.
void TMapFieldsDlg::OKBtnClick() {
  if (!ValidateMap()) return;
  FieldsText = BuildMapText();
  OK = true;
  accept();
}

void TMapFieldsDlg::CancelBtnClick() {
  OK = false;
  reject();
}

// Only the Include cells change; the destination cells are left as they are.
void TMapFieldsDlg::btnSelectAllClick() {
  // No destination of this program takes fields that it does not have: nothing is filled in.
  TFieldsMapper::SelectAllRows(*grdFieldMap, colInclude);
}

void TMapFieldsDlg::btnSelectNoneClick() {
  TFieldsMapper::SelectNoRows(*grdFieldMap, colInclude);
}
