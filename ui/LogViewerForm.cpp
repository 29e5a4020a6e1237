#include "ui/LogViewerForm.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

TLogViewerForm::TLogViewerForm(QWidget* parent) : QDialog(parent) {
  setObjectName("LogViewerForm");
  setWindowTitle(tr("Log"));
  memLog = new QPlainTextEdit(this);
  memLog->setObjectName("memLog");
  memLog->setReadOnly(true);
  memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // A followed log can grow without end; the view keeps its newest lines only.
  memLog->setMaximumBlockCount(200000);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memLog);
  FollowTimer = new QTimer(this);
  FollowTimer->setInterval(PollMs);
  connect(FollowTimer, &QTimer::timeout, this, &TLogViewerForm::Poll);
  const QFontMetrics fm(memLog->font());
  resize(fm.averageCharWidth() * 110, fm.lineSpacing() * 32);
}

void TLogViewerForm::SetLogText(const std::string& text) {
  memLog->setPlainText(QString::fromStdString(text));
  memLog->moveCursor(QTextCursor::End);
}

void TLogViewerForm::OpenFile(const QString& fileName, bool follow) {
  FileName_ = fileName;
  setWindowTitle(tr("Log") + " - " + QFileInfo(fileName).fileName());
  Reload();
  if (follow) {
    FollowTimer->start();
  } else {
    // A file to read (a script), not a log to follow: from its first line.
    FollowTimer->stop();
    memLog->moveCursor(QTextCursor::Start);
    memLog->verticalScrollBar()->setValue(0);
  }
  // The lines from their start, however long they are.
  memLog->horizontalScrollBar()->setValue(0);
}

void TLogViewerForm::Reload() {
  memLog->clear();
  Partial.clear();
  Offset = 0;
  QFile f(FileName_);
  if (!f.open(QIODevice::ReadOnly)) return;
  const int64_t size = f.size();
  if (size > MaxInitialBytes) {
    f.seek(size - MaxInitialBytes);
    f.readLine(); // the first line read from the middle is incomplete
  }
  AppendText(f.readAll());
  Offset = f.pos();
}

void TLogViewerForm::Poll() {
  if (FileName_.isEmpty()) return;
  QFile f(FileName_);
  if (!f.open(QIODevice::ReadOnly)) return;
  const int64_t size = f.size();
  if (size < Offset) {
    Reload();
    return;
  }
  if (size == Offset) return;
  f.seek(Offset);
  // At most one initial window per look, so a burst of output never stalls the window.
  AppendText(f.read(MaxInitialBytes));
  Offset = f.pos();
}

void TLogViewerForm::AppendText(const QByteArray& bytes) {
  QByteArray data = Partial + bytes;
  const qsizetype lastBreak = data.lastIndexOf('\n');
  if (lastBreak < 0) {
    Partial = data;
    return;
  }
  Partial = data.mid(lastBreak + 1);
  data.truncate(lastBreak);
  if (data.endsWith('\r')) data.chop(1);
  QScrollBar* bar = memLog->verticalScrollBar();
  const bool atEnd = bar->value() >= bar->maximum();
  memLog->appendPlainText(QString::fromUtf8(data).remove(QChar('\r')));
  if (atEnd) bar->setValue(bar->maximum());
  memLog->horizontalScrollBar()->setValue(0);
}
