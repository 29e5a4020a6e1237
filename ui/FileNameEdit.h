#pragma once
// A file-name box: an edit with a button that opens the file dialog (through the prompter). The
// dialog starts in the folder of the current name, else in InitialDir.
#include "core/Prompter.h"

#include <QWidget>
#include <string>

class QLineEdit;
class QToolButton;

class TFileNameEdit : public QWidget {
  Q_OBJECT
public:
  explicit TFileNameEdit(TFileDialogKind kind, QWidget* parent = nullptr);
  QLineEdit* Edit;
  QToolButton* Button;
  TFileDialogKind Kind;
  std::string Caption;
  std::string Filter;     // "Name (*.a)|*.a" as the session file settings write it
  std::string DefaultExt; // without the dot
  std::string InitialDir;

  std::string FileName() const;
  void SetFileName(const std::string& name);
  // No typing outside the dialog.
  void SetReadOnly(bool readOnly);
  // The file dialog; true when a name was chosen.
  bool Browse();

signals:
  void FileNameChanged();
  // A name was chosen in the file dialog.
  void Browsed();
};
