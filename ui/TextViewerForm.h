#pragma once
// A modal window that shows a text (an SQL script the run wrote, a statement), read-only, from
// its first line and its first column.
#include <QDialog>

#include <string>

class QPlainTextEdit;

class TTextViewerForm : public QDialog {
  Q_OBJECT
public:
  explicit TTextViewerForm(QWidget* parent = nullptr);

  QPlainTextEdit* memLog;

  void SetCaption(const std::string& text);
  // Puts the text into the window and shows it modally.
  void ShowText(const std::string& text);
  // The same without waiting (the caller shows the window).
  void SetText(const std::string& text);
};

// Shows a text file; with LineLimit above 0, at most its first LineLimit lines (the caption
// says so when the file has more).
void ShowTextFileViewer(const std::string& fileName, int lineLimit);
