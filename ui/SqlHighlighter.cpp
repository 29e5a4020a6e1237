#include "ui/SqlHighlighter.h"

#include <QSet>
#include <QTextDocument>

namespace {

// Block states: inside a /* */ comment or a string that goes on in the next line.
enum { stNone = -1, stComment = 1, stSingle = 2, stDouble = 3, stBack = 4 };

// The set is built on the first call and then shared by every highlighter. It holds statement
// words and column type names; the comparison is done in lower case.
const QSet<QString>& Keywords() {
  static const QSet<QString> words = [] {
    QSet<QString> s;
    for (const char* w : {"add",
                          "all",
                          "alter",
                          "and",
                          "as",
                          "asc",
                          "auto_increment",
                          "begin",
                          "between",
                          "by",
                          "case",
                          "charset",
                          "check",
                          "collate",
                          "column",
                          "commit",
                          "constraint",
                          "create",
                          "current_timestamp",
                          "database",
                          "default",
                          "delete",
                          "delimiter",
                          "desc",
                          "distinct",
                          "drop",
                          "else",
                          "end",
                          "engine",
                          "exists",
                          "foreign",
                          "from",
                          "full",
                          "group",
                          "having",
                          "if",
                          "in",
                          "index",
                          "inner",
                          "insert",
                          "into",
                          "is",
                          "join",
                          "key",
                          "left",
                          "like",
                          "limit",
                          "not",
                          "now",
                          "null",
                          "offset",
                          "on",
                          "or",
                          "order",
                          "outer",
                          "primary",
                          "references",
                          "replace",
                          "right",
                          "rollback",
                          "schema",
                          "select",
                          "set",
                          "show",
                          "start",
                          "table",
                          "then",
                          "transaction",
                          "truncate",
                          "union",
                          "unique",
                          "unsigned",
                          "update",
                          "use",
                          "using",
                          "values",
                          "view",
                          "when",
                          "where",
                          "with",
                          "bigint",
                          "binary",
                          "bit",
                          "blob",
                          "bool",
                          "boolean",
                          "char",
                          "date",
                          "datetime",
                          "decimal",
                          "double",
                          "enum",
                          "float",
                          "int",
                          "integer",
                          "longblob",
                          "longtext",
                          "mediumblob",
                          "mediumint",
                          "mediumtext",
                          "numeric",
                          "real",
                          "smallint",
                          "text",
                          "time",
                          "timestamp",
                          "tinyblob",
                          "tinyint",
                          "tinytext",
                          "varbinary",
                          "varchar",
                          "year"})
      s.insert(QString::fromLatin1(w));
    return s;
  }();
  return words;
}

// '_' and '$' count as word characters, so "col_1$x" is one word. A word that starts with a digit,
// such as "12abc", is painted as a number.
bool IsWordChar(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

} // namespace

TSqlHighlighter::TSqlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
  Keyword.setForeground(QColor(0x00, 0x00, 0xA0));
  Keyword.setFontWeight(QFont::Bold);
  Literal.setForeground(QColor(0xA0, 0x20, 0x20));
  Name.setForeground(QColor(0x80, 0x40, 0x00));
  Number.setForeground(QColor(0x00, 0x80, 0x80));
  Comment.setForeground(QColor(0x60, 0x80, 0x60));
  Comment.setFontItalic(true);
}

// The word is lowercased before the lookup, so "SELECT", "Select" and "select" all match.
bool TSqlHighlighter::IsKeyword(const QString& word) {
  return Keywords().contains(word.toLower());
}

void TSqlHighlighter::highlightBlock(const QString& text) {
  const int n = static_cast<int>(text.size());
  // The state is reset first, so a line carries a state on only when a construct is left open
  // below. When a line's state changes, QSyntaxHighlighter re-highlights the following line too.
  setCurrentBlockState(stNone);
  // Paints from Start (the opening quote, or 0 when the previous line left the text open) to
  // the closing quote and returns the position after it; an open end carries State on.
  auto quoted = [&](int start, int scan, QChar quote, const QTextCharFormat& format, int state) {
    for (int j = scan; j < n; ++j) {
      // A backslash skips the next character in ' and " text but not in backquoted names. For
      // example, 'it\'s' stays one literal. A backslash as the last character pushes j past the
      // end, so the text counts as open.
      if (text[j] == QLatin1Char('\\') && quote != QLatin1Char('`')) {
        ++j;
        continue;
      }
      if (text[j] != quote) continue;
      // For 'it''s', the first quote after "it" is followed by another quote, so both are skipped
      // and the scan goes on to the real closing quote.
      if (j + 1 < n && text[j + 1] == quote) { // a doubled quote stands for one quote character
        ++j;
        continue;
      }
      setFormat(start, j + 1 - start, format);
      return j + 1;
    }
    // No closing quote was found on this line: the rest of the line is painted, and the state
    // makes the next line start inside the text.
    setFormat(start, n - start, format);
    setCurrentBlockState(state);
    return n;
  };
  auto comment = [&](int start, int scan) {
    const int end = static_cast<int>(text.indexOf(QLatin1String("*/"), scan));
    if (end < 0) {
      setFormat(start, n - start, Comment);
      setCurrentBlockState(stComment);
      return n;
    }
    setFormat(start, end + 2 - start, Comment);
    return end + 2;
  };
  int i = 0;
  // A construct left open by the previous line is resumed at column 0. Scan is also 0, because
  // this line has no opening character.
  switch (previousBlockState()) {
  case stComment:
    i = comment(0, 0);
    break;
  case stSingle:
    i = quoted(0, 0, QLatin1Char('\''), Literal, stSingle);
    break;
  case stDouble:
    i = quoted(0, 0, QLatin1Char('"'), Literal, stDouble);
    break;
  case stBack:
    i = quoted(0, 0, QLatin1Char('`'), Name, stBack);
    break;
  default:
    break;
  }
  while (i < n) {
    const QChar c = text[i];
    const QChar next = i + 1 < n ? text[i + 1] : QChar();
    // "--" and "#" comment out the rest of the line. Returning here keeps the block state at
    // stNone, because any construct earlier on the line was closed.
    if ((c == QLatin1Char('-') && next == QLatin1Char('-')) || c == QLatin1Char('#')) {
      setFormat(i, n - i, Comment);
      return;
    }
    if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
      i = comment(i, i + 2);
    } else if (c == QLatin1Char('\'')) {
      i = quoted(i, i + 1, c, Literal, stSingle);
    } else if (c == QLatin1Char('"')) {
      i = quoted(i, i + 1, c, Literal, stDouble);
    } else if (c == QLatin1Char('`')) {
      i = quoted(i, i + 1, c, Name, stBack);
    } else if (IsWordChar(c)) {
      int j = i;
      while (j < n && IsWordChar(text[j]))
        ++j;
      const QString word = text.mid(i, j - i);
      // Plain identifiers that are not key words keep the editor's default format.
      if (word[0].isDigit())
        setFormat(i, j - i, Number);
      else if (IsKeyword(word))
        setFormat(i, j - i, Keyword);
      i = j;
    } else {
      // Operators, punctuation and blanks are left unpainted.
      ++i;
    }
  }
}
