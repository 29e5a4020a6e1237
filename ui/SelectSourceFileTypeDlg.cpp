/*
 * Builds the dialog from two radio groups, where the source is File or Url and the format is one
 * of seven. OK sets Confirmed and accepts the dialog. SaveToSession copies the checked source into
 * the options that InitPage gave, when it gave any.
 */
#include "ui/SelectSourceFileTypeDlg.h"

#include "session/ConvertTypeOptions.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Each button's id is its index and its object name is its text. Buttons are laid out row by row,
// Columns to a row: with 2 columns, item 2 goes to row 1, column 0. The first button is checked so
// that the group always has a choice. Items must not be empty, because button(0) is used.
QGroupBox* RadioGroup(const QString& title, const QStringList& items, int columns, QButtonGroup*& group,
                      QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  auto* grid = new QGridLayout(box);
  group = new QButtonGroup(box);
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], box);
    b->setObjectName(items[i]);
    group->addButton(b, i);
    grid->addWidget(b, i / columns, i % columns);
  }
  group->button(0)->setChecked(true);
  return box;
}

} // namespace

TSelectSourceFileTypeDlg::TSelectSourceFileTypeDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("SelectSourceFileTypeDlg");
  setWindowTitle(tr("Select Convert Type"));
  lbl2 = new QLabel(tr("Source Type"), this);
  rgSourceFrom = RadioGroup(tr("From"), {"File", "Url"}, 2, SourceFromButtons, this);
  rgSourceFrom->setObjectName("rgSourceFrom");
  // With 7 columns for 7 formats, every format sits on one row.
  rgSourceFormat = RadioGroup(tr("Format"), {"TXT", "CSV", "TSV", "Excel", "XML", "JSON", "RDF"}, 7,
                              SourceFormatButtons, this);
  rgSourceFormat->setObjectName("rgSourceFormat");
  btnNext = new QPushButton(tr("OK"), this);
  btnNext->setObjectName("btnNext");
  btnNext->setDefault(true);
  connect(btnNext, &QPushButton::clicked, this, &TSelectSourceFileTypeDlg::btnNextClick);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbl2);
  layout->addWidget(rgSourceFrom);
  layout->addWidget(rgSourceFormat);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(btnNext);
  layout->addLayout(bottom);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TSelectSourceFileTypeDlg::SaveToSession() {
  // Without options from InitPage, nothing is stored.
  if (ConvertTypeOptions) ConvertTypeOptions->SourceStoreType = GetSourceStoreType();
}

std::string TSelectSourceFileTypeDlg::GetSourceStoreType() const {
  QAbstractButton* b = SourceFromButtons->checkedButton();
  // The checked button's text is returned, which is "File" or "Url". "File" is the fallback when
  // no button is checked.
  return b ? b->text().toStdString() : std::string("File");
}

void TSelectSourceFileTypeDlg::btnNextClick() {
  // Confirmed lets the caller tell OK apart from any other way of closing the dialog.
  Confirmed = true;
  accept();
}
