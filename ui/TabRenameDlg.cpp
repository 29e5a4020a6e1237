/*
 * A modal dialog showing a tab's current name and taking a new one; lblCurrentName and edtNewName
 * are public for the caller to fill and read, and Confirmed tells which button ended it.
 */
#include "ui/TabRenameDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TTabRenameDlg::TTabRenameDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("TabRenameDlg");
  setWindowTitle(tr("Rename Tab Name"));
  auto* form = new QFormLayout;
  lblCurrentName = new QLabel(this);
  lblCurrentName->setObjectName("lblCurrentName");
  // Plain text, so a tab name with markup shows as typed.
  lblCurrentName->setTextFormat(Qt::PlainText);
  edtNewName = new QLineEdit(this);
  edtNewName->setObjectName("edtNewName");
  form->addRow(tr("Current Tab name: "), lblCurrentName);
  form->addRow(tr("New Tab name: "), edtNewName);
  auto* buttons = new QDialogButtonBox(this);
  OKBtn = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
  OKBtn->setObjectName("OKBtn");
  // Default, so Enter in the name field confirms.
  OKBtn->setDefault(true);
  CancelBtn = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
  CancelBtn->setObjectName("CancelBtn");
  connect(OKBtn, &QPushButton::clicked, this, &TTabRenameDlg::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TTabRenameDlg::CancelBtnClick);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  edtNewName->setMinimumWidth(edtNewName->fontMetrics().averageCharWidth() * 32);
}

void TTabRenameDlg::OKBtnClick() {
  Confirmed = true;
  accept();
}

// Escape and the window's close button call reject directly, not this method, and leave Confirmed
// as it was.
void TTabRenameDlg::CancelBtnClick() {
  Confirmed = false;
  reject();
}
