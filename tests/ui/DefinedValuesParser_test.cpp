/*
 * Checks how TDefinedValuesParser finds DEFINE name=value pairs in a script, replaces &&name
 * references with their values in code while leaving literals and comments alone, and removes the
 * defining lines. The three calls in Substituted run in the order the tests rely on: ParseDefines
 * gathers every value first, then ReplaceReferences uses them, then RemoveDefineLines strips the
 * definitions. Substituted returns the very string it built the parser on, so the parser is
 * expected to edit that string in place.
 */
#include "ui/DefinedValuesParser.h"

#include <gtest/gtest.h>

namespace {

// The text as it goes to the server: values defined, references replaced, defining lines gone.
std::string Substituted(std::string text) {
  TDefinedValuesParser p(text);
  // All values are gathered before any replacement, which is why a definition below its use still
  // counts.
  p.ParseDefines();
  p.ReplaceReferences();
  // Removal comes last and takes the line from DEFINE onward but keeps its line break: "DEFINE
  // a=5\r\nselect &&a\r\n" becomes "\nselect 5\r\n", and "select 1; DEFINE a=3" keeps "select 1;
  // ".
  p.RemoveDefineLines();
  return text;
}

TEST(DefinedValuesParser, DefineLinesMakeNameValuePairs) {
  struct Case {
    const char* name;
    std::string line;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"one blank on each side of =", "DEFINE a = 1 b=2", {"a=1", "b=2"}},
      {"two blanks split the pair", "DEFINE a  =  1", {"a", "=", "1"}},
      {"quoted value keeps its spaces", "DEFINE t=\"My Table\"", {"t=My Table"}},
      {"lower-case keyword defines nothing", "define a=1", {}},
      {"anywhere in a line", "select 1 DEFINE a=1", {"a=1"}},
      {"in a line comment", "-- DEFINE tbl=s1", {"tbl=s1"}},
      {"in a block comment, up to its end", "/* DEFINE a=1 */ select 2", {"a=1"}},
      {"a word of its own", "UNDEFINED a=1 DEFINES b=2", {}},
      {"empty quotes", "DEFINE e=\"\" f=2", {"e=", "f=2"}},
  };
  for (const Case& c : cases) {
    // A line follows so that the defining line ends with a line break, as it does in a script.
    std::string text = c.line + "\nselect 1";
    TDefinedValuesParser p(text);
    p.ParseDefines();
    // Values() holds name=value strings in the order found; an empty vector means nothing was
    // defined.
    EXPECT_EQ(p.Values(), c.want) << c.name;
  }
}

TEST(DefinedValuesParser, ReferencesAreReplacedInCodeOnly) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  // &&HI is replaced by the value of hi, so names match without regard to case; when a name is
  // defined twice the first value holds.
  const Case cases[] = {
      {"two references", "DEFINE lo=1 hi=9\nselect * from t where a > &&lo and a < &&HI",
       "\nselect * from t where a > 1 and a < 9"},
      {"inside literals and comments nothing changes",
       "DEFINE t=orders\nselect '&&t', \"&&t\", `&&t` /* &&t */ from &&t -- &&t\n",
       "\nselect '&&t', \"&&t\", `&&t` /* &&t */ from orders -- &&t\n"},
      {"undefined names stay", "DEFINE a=1\nselect &&b, &&a", "\nselect &&b, 1"},
      {"a longer name is its own reference", "DEFINE a=1\nselect &&ab, &&a", "\nselect &&ab, 1"},
      {"no DEFINE line: untouched", "select '&&x' from &&x", "select '&&x' from &&x"},
      {"the first definition holds", "DEFINE a=1\nDEFINE a=2\nselect &&a", "\n\nselect 1"},
      {"a definition below its use counts", "select &&a;\nDEFINE a=7", "select 7;\n"},
      {"DEFINE in a literal stays and defines nothing", "select '\nDEFINE a=1\n', &&a",
       "select '\nDEFINE a=1\n', &&a"},
      {"quoted value with spaces", "DEFINE t=\"My Table\"\nselect * from `x` where n = '&&t' or n = &&t",
       "\nselect * from `x` where n = '&&t' or n = My Table"},
      {"CR LF lines", "DEFINE a=5\r\nselect &&a\r\n", "\nselect 5\r\n"},
      {"a definition in a comment stays with it", "-- DEFINE tbl=s1\nselect * from &&tbl",
       "-- DEFINE tbl=s1\nselect * from s1"},
      {"in a block comment", "/* DEFINE a=4 */ select &&a", "/* DEFINE a=4 */ select 4"},
      {"after code the code stays", "select 1; DEFINE a=3\nselect &&a", "select 1; \nselect 3"},
      {"in code and in a comment", "# DEFINE a=1\nDEFINE b=2\nselect &&a, &&b",
       "# DEFINE a=1\n\nselect 1, 2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Substituted(c.text), c.want) << c.name;
}

// A defining line is no SQL: a quote or a comment mark in a value opens nothing, so what follows
// it is read as code still, and its references are replaced.
TEST(DefinedValuesParser, QuotesInDefiningLinesOpenNoLiteral) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  // In the backquote case b takes `x and c takes a lone unclosed quote with nothing after it, so c
  // is empty: "select &&b, &&c" becomes "select `x, ".
  const Case cases[] = {
      {"apostrophe in a value", "DEFINE who=O'Brien\nselect * from t where n = \"&&who\" or m = &&who",
       "\nselect * from t where n = \"&&who\" or m = O'Brien"},
      {"a later defining line still counts", "DEFINE q=it's\nDEFINE n=5\nselect &&n, &&q",
       "\n\nselect 5, it's"},
      {"backquote and double quote", "DEFINE b=`x c=\"\nselect &&b, &&c", "\nselect `x, "},
      {"comment marks", "DEFINE c=/* d=--\nselect &&c, &&d", "\nselect /*, --"},
      {"a literal of the SQL still hides", "DEFINE a=it's\nselect 'DEFINE &&a'", "\nselect 'DEFINE &&a'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Substituted(c.text), c.want) << c.name;
}

TEST(DefinedValuesParser, Tokens) {
  EXPECT_EQ(CountTokens("DEFINE a=1 b=\"x y\"  c"), 3);
  EXPECT_EQ(CountTokens(""), 0);
  // Token 0 is the keyword itself; quotes around a value are dropped, and the blank inside them
  // does not split the token.
  EXPECT_EQ(GetToken("DEFINE a=1 b=\"x y\"", 0), "DEFINE");
  EXPECT_EQ(GetToken("DEFINE a=1 b=\"x y\"", 2), "b=x y");
  // An index past the last token gives an empty string rather than failing.
  EXPECT_EQ(GetToken("DEFINE a=1", 5), "");
  // An unclosed quote runs to the end of the line.
  EXPECT_EQ(GetToken("DEFINE t=\"unclosed value", 1), "t=unclosed value");
  // Multi-byte characters are never split.
  EXPECT_EQ(GetToken("DEFINE n=\xC3\xA9t\xC3\xA9", 1), "n=\xC3\xA9t\xC3\xA9");
}

} // namespace
