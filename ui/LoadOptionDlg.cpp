/*
 * Builds the Options dialog from two combo boxes. The field types come from the table creator of
 * the destination database type, falling back to MySQL, and the current values come from
 * TDBImportSettings. OK writes the chosen values back and saves the settings; Cancel leaves them
 * unchanged.
 */
#include "ui/LoadOptionDlg.h"

#include "core/Prompter.h"
#include "database/DBImportSettings.h"
#include "database/DBObjectFactory.h"
#include "database/TableCreator.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TLoadOptionDlg::TLoadOptionDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("LoadOptionDlg");
  setWindowTitle(tr("Options"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* frame = new QGroupBox(this);
  cbbDefaultFieldType = new QComboBox(frame);
  cbbDefaultFieldType->setObjectName("cbbDefaultFieldType");
  cbbDecimalSeparator = new QComboBox(frame);
  cbbDecimalSeparator->setObjectName("cbbDecimalSeparator");
  cbbDecimalSeparator->addItems({".", ","});
  auto* form = new QFormLayout(frame);
  form->addRow(tr("Default Field Type"), cbbDefaultFieldType);
  form->addRow(tr("Decimal Separator"), cbbDecimalSeparator);
  btnOKBtn = new QPushButton(tr("OK"), this);
  btnOKBtn->setObjectName("btnOKBtn");
  btnOKBtn->setDefault(true);
  btnCancelBtn = new QPushButton(tr("Cancel"), this);
  btnCancelBtn->setObjectName("btnCancelBtn");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOKBtn);
  buttons->addWidget(btnCancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame);
  layout->addLayout(buttons);
  connect(btnOKBtn, &QPushButton::clicked, this, &TLoadOptionDlg::btnOKBtnClick);
  connect(btnCancelBtn, &QPushButton::clicked, this, &TLoadOptionDlg::btnCancelBtnClick);

  // The column types of the destination database's tables.
  const std::string dbType = DestDBObjectFactory ? DestDBObjectFactory->GetDBType() : std::string("MySQL");
  // With no creator for the type the type list stays empty, and OK then keeps the stored default
  // type. When the creator's default is not in its list, findText gives -1 and nothing is
  // selected.
  if (std::unique_ptr<TTableCreator> creator = TDBObjectFactory::NewTableCreator(dbType)) {
    for (const std::string& t : creator->DataTypes)
      cbbDefaultFieldType->addItem(QString::fromStdString(t));
    cbbDefaultFieldType->setCurrentIndex(
        cbbDefaultFieldType->findText(QString::fromStdString(creator->DefaultDataType)));
  }
  // Selects the separator stored in the settings.
  cbbDecimalSeparator->setCurrentText(QString(QChar(TDBImportSettings::DecimalSeparator())));
  cbbDefaultFieldType->setMinimumContentsLength(16);
}

void TLoadOptionDlg::btnOKBtnClick() {
  // Only the first character of the chosen text is stored as the separator.
  const std::string separator = cbbDecimalSeparator->currentText().toStdString();
  // An empty separator keeps the one there is.
  if (!separator.empty()) TDBImportSettings::DecimalSeparator() = separator[0];
  if (!cbbDefaultFieldType->currentText().isEmpty())
    TDBImportSettings::DefaultFieldType() = cbbDefaultFieldType->currentText().toStdString();
  // Saved once, after both values are set, and then the dialog closes as accepted.
  TDBImportSettings::Save();
  accept();
}

void TLoadOptionDlg::btnCancelBtnClick() {
  reject();
}

// Runs modally and is destroyed on return; the result of exec is not used, since OK has already
// saved.
void TLoadOptionDlg::Show(QWidget* owner) {
  TLoadOptionDlg dialog(owner);
  dialog.exec();
}
