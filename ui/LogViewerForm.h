#pragma once
// Shows a log: the program's debug log as collected so far, or a log file that it follows while
// the file grows (a run writing its log). Log texts are shown as plain text.
#include <QDialog>
#include <QString>
#include <cstdint>

class QPlainTextEdit;
class QTimer;

class TLogViewerForm : public QDialog {
  Q_OBJECT
public:
  explicit TLogViewerForm(QWidget* parent = nullptr);
  QPlainTextEdit* memLog;

  void SetLogText(const std::string& text);
  // Shows the file's text (its last MaxInitialBytes when it is larger) and, with Follow, adds
  // what is appended to it; a file that shrinks (rotated, rewritten) is read again.
  void OpenFile(const QString& fileName, bool follow = true);
  // Reads what was appended since the last look (the follow timer calls it).
  void Poll();
  QString FileName() const { return FileName_; }

  static constexpr int64_t MaxInitialBytes = 4 * 1024 * 1024;
  static constexpr int PollMs = 500;

private:
  void AppendText(const QByteArray& bytes);
  void Reload();
  QString FileName_;
  int64_t Offset = 0;
  QByteArray Partial; // an unfinished last line, kept until its end arrives
  QTimer* FollowTimer;
};
