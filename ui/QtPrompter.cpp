/*
 * Answers the program's prompts with modal Qt dialogs: a message box for questions, an input
 * dialog for text and a file dialog for paths. Each dialog is parented to the window DialogParent
 * finds and titled by Caption, which falls back to a process-wide default caption and then the
 * application display name. Ask translates the request's buttons into Qt standard buttons and the
 * clicked one back. TQtPrompterScope owns one prompter and installs it while the scope lives.
 */
#include "ui/QtPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>

// Prompter_ is declared before Scope_, so it exists before the scope installs it and is destroyed
// only after the scope ends.
TQtPrompterScope::TQtPrompterScope() : Scope_(Prompter_) {}
TQtPrompterScope::~TQtPrompterScope() = default;

QMessageBox::StandardButton TQtPrompter::ToQtButton(TPromptButton button) {
  switch (button) {
  case TPromptButton::Ok:
    return QMessageBox::Ok;
  case TPromptButton::Cancel:
    return QMessageBox::Cancel;
  case TPromptButton::Yes:
    return QMessageBox::Yes;
  case TPromptButton::No:
    return QMessageBox::No;
  case TPromptButton::YesToAll:
    return QMessageBox::YesToAll;
  case TPromptButton::NoToAll:
    return QMessageBox::NoToAll;
  case TPromptButton::Abort:
    return QMessageBox::Abort;
  case TPromptButton::Retry:
    return QMessageBox::Retry;
  case TPromptButton::Ignore:
    return QMessageBox::Ignore;
  // None has no Qt button; NoButton makes Ask leave it out of the box and skip it as a default.
  case TPromptButton::None:
    break;
  }
  return QMessageBox::NoButton;
}

TPromptButton TQtPrompter::FromQtButton(int button) {
  switch (button) {
  case QMessageBox::Ok:
    return TPromptButton::Ok;
  case QMessageBox::Cancel:
    return TPromptButton::Cancel;
  case QMessageBox::Yes:
    return TPromptButton::Yes;
  case QMessageBox::No:
    return TPromptButton::No;
  case QMessageBox::YesToAll:
    return TPromptButton::YesToAll;
  case QMessageBox::NoToAll:
    return TPromptButton::NoToAll;
  case QMessageBox::Abort:
    return TPromptButton::Abort;
  case QMessageBox::Retry:
    return TPromptButton::Retry;
  case QMessageBox::Ignore:
    return TPromptButton::Ignore;
  // Codes not listed become None, which Ask then resolves.
  default:
    return TPromptButton::None;
  }
}

QWidget* TQtPrompter::DialogParent() {
  // A modal dialog already open comes first so a nested prompt stacks on it, then the active
  // window, then the first visible window; with none the dialog has no parent.
  if (QWidget* w = QApplication::activeModalWidget()) return w;
  if (QWidget* w = QApplication::activeWindow()) return w;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->isWindow()) return w;
  return nullptr;
}

namespace {
QString& DefaultCaption() {
  static QString caption;
  return caption;
}
} // namespace

void TQtPrompter::SetDefaultCaption(const QString& caption) {
  DefaultCaption() = caption;
}

QString TQtPrompter::Caption(const std::string& caption) {
  if (!caption.empty()) return QString::fromStdString(caption);
  return DefaultCaption().isEmpty() ? QApplication::applicationDisplayName() : DefaultCaption();
}

TPromptButton TQtPrompter::Ask(const TPromptRequest& request) {
  QMessageBox box(DialogParent());
  box.setObjectName("promptBox");
  box.setTextFormat(Qt::PlainText);
  box.setWindowTitle(Caption(request.Caption));
  box.setText(QString::fromStdString(request.Text));
  switch (request.Kind) {
  case TPromptKind::Information:
    box.setIcon(QMessageBox::Information);
    break;
  case TPromptKind::Warning:
    box.setIcon(QMessageBox::Warning);
    break;
  case TPromptKind::Error:
    box.setIcon(QMessageBox::Critical);
    break;
  case TPromptKind::Confirmation:
    box.setIcon(QMessageBox::Question);
    break;
  }
  QMessageBox::StandardButtons buttons;
  for (TPromptButton b : request.Buttons)
    buttons |= ToQtButton(b);
  // A request with no buttons, or only None, still gets an OK button so the box can be dismissed.
  if (buttons == QMessageBox::NoButton) buttons = QMessageBox::Ok;
  box.setStandardButtons(buttons);
  // The default is set only when it is one of the offered buttons.
  if (QMessageBox::StandardButton def = ToQtButton(request.DefaultButton);
      def != QMessageBox::NoButton && (buttons & def))
    box.setDefaultButton(def);
  // Closing the box with the window's close button or Escape counts as its escape button:
  // Cancel or No when offered, otherwise the default.
  int answer = box.exec();
  TPromptButton result = FromQtButton(answer);
  // With Yes and No offered an unmapped answer gives No; with Ok alone it gives the request's
  // default button.
  if (result == TPromptButton::None) {
    if (buttons & QMessageBox::Cancel) return TPromptButton::Cancel;
    if (buttons & QMessageBox::No) return TPromptButton::No;
    return request.DefaultButton;
  }
  return result;
}

bool TQtPrompter::InputText(const std::string& caption, const std::string& label, std::string& value,
                            bool secret) {
  QInputDialog dialog(DialogParent());
  dialog.setObjectName("inputBox");
  dialog.setWindowTitle(Caption(caption));
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setLabelText(QString::fromStdString(label));
  dialog.setTextValue(QString::fromStdString(value));
  dialog.setTextEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
  // The dialog's own labels are set to plain text so a label with angle brackets is not read as
  // markup.
  for (QLabel* l : dialog.findChildren<QLabel*>())
    l->setTextFormat(Qt::PlainText);
  if (dialog.exec() != QDialog::Accepted) return false;
  value = dialog.textValue().toStdString();
  return true;
}

bool TQtPrompter::ChoosePath(const TFileDialogRequest& request, std::string& path) {
  QFileDialog dialog(DialogParent(), Caption(request.Caption));
  dialog.setObjectName("fileDialog");
  const QString initial = QString::fromStdString(request.InitialPath);
  switch (request.Kind) {
  case TFileDialogKind::Open:
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    break;
  case TFileDialogKind::Save:
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    break;
  case TFileDialogKind::Folder:
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    break;
  }
  // Folder mode gets no name filter; a given default suffix is added by Qt to a typed name that
  // has none.
  if (!request.Filter.empty() && request.Kind != TFileDialogKind::Folder)
    dialog.setNameFilter(QString::fromStdString(request.Filter));
  if (!request.DefaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.DefaultExt));
  if (!initial.isEmpty()) {
    QFileInfo info(initial);
    // An existing folder opens as the start folder; otherwise the path's folder opens with its
    // file name preselected, except in folder mode.
    if (info.isDir())
      dialog.setDirectory(initial);
    else {
      dialog.setDirectory(info.absolutePath());
      if (request.Kind != TFileDialogKind::Folder) dialog.selectFile(info.fileName());
    }
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList files = dialog.selectedFiles();
  // An accepted dialog with no selection counts as cancelled; otherwise path takes the first
  // selected entry.
  if (files.isEmpty()) return false;
  path = files.front().toStdString();
  return true;
}
