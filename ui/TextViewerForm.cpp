/*
 * A read-only, unwrapped, fixed-pitch text window; SetText normalises line ends and scrolls to the
 * top left, and ShowTextFileViewer loads a whole file or its first lines into one parented to the
 * active window.
 */
#include "ui/TextViewerForm.h"

#include "source/LineCounter.h"
#include "source/TextFileHelpers.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

TTextViewerForm::TTextViewerForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TextViewerForm");
  setWindowTitle(tr("Text"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  memLog = new QPlainTextEdit(this);
  memLog->setObjectName("memLog");
  memLog->setReadOnly(true);
  memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  memLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  memLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memLog);
  const QFontMetrics fm(memLog->font());
  // At least 584 by 362 pixels, larger when 100 characters by 30 lines of the fixed font need it.
  resize(std::max(584, fm.averageCharWidth() * 100), std::max(362, fm.lineSpacing() * 30));
}

void TTextViewerForm::SetCaption(const std::string& text) {
  setWindowTitle(QString::fromStdString(text));
}

void TTextViewerForm::SetText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  // CRLF pairs first, then lone CRs: "a\r\nb\rc" becomes "a\nb\nc", where the other order would
  // leave a blank line between a and b.
  shown.replace("\r\n", "\n").replace('\r', '\n');
  memLog->setPlainText(shown);
  // From the start of the first line, however long the lines are.
  memLog->moveCursor(QTextCursor::Start);
  memLog->horizontalScrollBar()->setValue(0);
  memLog->verticalScrollBar()->setValue(0);
}

void TTextViewerForm::ShowText(const std::string& text) {
  SetText(text);
  exec();
}

void ShowTextFileViewer(const std::string& fileName, int lineLimit) {
  TTextViewerForm form(QApplication::activeWindow());
  // A limit of 100 on a 250-line file names the limit in the caption and shows 100 lines, a blank
  // line and "..."; a limit of 0 shows the whole file.
  const long long total = CountLines(fileName).LineCount;
  if (lineLimit > 0 && lineLimit < total)
    form.SetCaption("The first " + std::to_string(lineLimit) + " lines of " + fileName);
  else
    form.SetCaption(fileName);
  if (lineLimit != 0 && lineLimit < total)
    form.SetText(GetFirstLines(fileName, lineLimit) + "\r\n\r\n...\r\n");
  else
    form.SetText(LoadTextFile(fileName));
  form.exec();
}
