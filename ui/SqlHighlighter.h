#pragma once
// Colours SQL in a plain-text editor: key words, string literals, quoted names, numbers and
// comments (including /* */ comments over several lines). It only paints: the text stays as the
// user wrote it.
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

class TSqlHighlighter : public QSyntaxHighlighter {
  Q_OBJECT
public:
  explicit TSqlHighlighter(QTextDocument* document);

  // True for a word the highlighter shows as a key word (any letter case).
  static bool IsKeyword(const QString& word);

protected:
  void highlightBlock(const QString& text) override;

private:
  QTextCharFormat Keyword;
  QTextCharFormat Literal;
  QTextCharFormat Name;
  QTextCharFormat Number;
  QTextCharFormat Comment;
};
