/*
 * Builds the edit and browse button and links them. Typing or SetFileName raises FileNameChanged;
 * a name chosen in the dialog is written through SetFileName and then raises Browsed.
 */
#include "ui/FileNameEdit.h"

#include "platform/rtl/FileUtils.h"
#include "session/SessionSaver.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

TFileNameEdit::TFileNameEdit(TFileDialogKind kind, QWidget* parent) : QWidget(parent), Kind(kind) {
  Edit = new QLineEdit(this);
  Edit->setObjectName("Edit");
  // The edit is at least 48 average characters wide, so typical paths show in full.
  Edit->setMinimumWidth(Edit->fontMetrics().averageCharWidth() * 48);
  Button = new QToolButton(this);
  Button->setObjectName("Button");
  Button->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  Button->setToolTip(tr("Browse"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Edit, 1);
  layout->addWidget(Button);
  // Focus given to the widget goes to the edit.
  setFocusProxy(Edit);
  connect(Button, &QToolButton::clicked, this, [this] { Browse(); });
  connect(Edit, &QLineEdit::textChanged, this, &TFileNameEdit::FileNameChanged);
}

std::string TFileNameEdit::FileName() const {
  return Edit->text().toStdString();
}

void TFileNameEdit::SetFileName(const std::string& name) {
  Edit->setText(QString::fromStdString(name));
}

void TFileNameEdit::SetReadOnly(bool readOnly) {
  Edit->setReadOnly(readOnly);
}

bool TFileNameEdit::Browse() {
  TFileDialogRequest request;
  request.Kind = Kind;
  request.Caption = Caption;
  request.Filter = FileFilterForPrompter(Filter);
  request.DefaultExt = DefaultExt;
  const std::string current = FileName();
  // A name that has a folder part opens the dialog at that name; a bare or empty name falls back
  // to InitialDir.
  request.InitialPath = platform::rtl::ExtractFilePath(current).empty() ? InitialDir : current;
  std::string chosen;
  if (!Prompter().ChoosePath(request, chosen)) return false;
  // SetFileName raises FileNameChanged before Browsed is emitted.
  SetFileName(chosen);
  emit Browsed();
  return true;
}
