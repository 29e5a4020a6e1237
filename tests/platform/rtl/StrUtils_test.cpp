/*
 * Tests the string helpers. Boolean and integer parsing must take the whole text and stay in
 * range. Case folding is ASCII only, and the quoting helpers are checked. Format1 fills every
 * placeholder. UTF-8 checks include character starts and validity wherever a sequence lies.
 */
#include "platform/rtl/StrUtils.h"

#include <gtest/gtest.h>

using namespace platform::rtl;

TEST(StrUtils, TextToBooleanAcceptsWordsAndNumbersOnly) {
  struct Case {
    const char* text;
    bool ok;
    bool value;
  } cases[] = {{"True", true, true}, {"true", true, true},  {"FALSE", true, false}, {"-1", true, true},
               {"0", true, false},   {"1", true, true},     {"2", true, true},      {"0.0", true, false},
               {"1.5", true, true},  {"yes", false, false}, {"", false, false},     {" 1", false, false},
               {"1x", false, false}, {"Tru", false, false}};
  for (const auto& c : cases) {
    // v starts opposite to the expected value, so a call that reports success without setting v
    // fails the check.
    bool v = !c.value;
    EXPECT_EQ(TryStrToBool(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  // Any nonzero number, such as 2 or 1.5, parses as true, but BoolToStr writes true as -1.
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
  // Text that does not parse gives the default.
  EXPECT_TRUE(StrToBoolDef("junk", true));
}

TEST(StrUtils, IntegerConversionIsWholeTextAndRangeChecked) {
  struct Case {
    const char* text;
    bool ok;
    long long value;
  } cases[] = {{"42", true, 42},         {"-7", true, -7},
               {"+3", true, 3},          {"$1F", true, 31},
               {"0x10", true, 16},       {"", false, 0},
               {"12a", false, 0},        {" 1", false, 0},
               {"2147483648", false, 0}, {"-2147483648", true, -2147483648LL},
               {"-", false, 0}};
  for (const auto& c : cases) {
    int v = 0;
    // $1F and 0x10 are hex, giving 31 and 16. 2147483648 is one past the largest int and fails,
    // while -2147483648 is the smallest int and passes.
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  std::int64_t big = 0;
  // 9223372036854775808 is 2^63, one past the largest int64. Its negative is the smallest int64.
  EXPECT_FALSE(TryStrToInt64("9223372036854775808", big));
  EXPECT_TRUE(TryStrToInt64("-9223372036854775808", big));
}

TEST(StrUtils, CaseFoldingIsAsciiOnly) {
  EXPECT_TRUE(SameText("Global", "gLOBAL"));
  EXPECT_FALSE(SameText("\xC3\xA9", "\xC3\x89")) << "é and É differ: only ASCII folds";
  EXPECT_EQ(UpperCase("n/a \xC3\xA9"), "N/A \xC3\xA9");
  // FindText ignores case and returns the byte index of "cD", which is 2.
  EXPECT_EQ(FindText("abcDEF", "cd"), 2u);
  // With true as the fourth argument, case is ignored and both X and x are replaced. The default
  // matches case.
  EXPECT_EQ(ReplaceAll("aXbxc", "x", "-", true), "a-b-c");
  EXPECT_EQ(ReplaceAll("aXbxc", "x", "-"), "aXb-c");
  EXPECT_EQ(Trim("\t a b \r\n"), "a b");
}

TEST(StrUtils, DequoteStr) {
  struct Case {
    const char* s;
    char q;
    const char* expected;
  } cases[] = {{"\"abc\"", '"', "abc"},   {"\"a\"\"b\"", '"', "a\"b"}, {"\"\"", '"', ""},
               {"\"abc", '"', "abc"},     {"abc\"", '"', "abc"},       {"abc", '"', "abc"},
               {"'it''s'", '\'', "it's"}, {"'x", '\'', "x"},           {"\"a\" tail", '"', "a"},
               {"|a|", '|', "a"},         {"a|", '|', "a|"},           {"\"", '"', "\""}};
  // A doubled quote inside becomes one, and a missing closing quote is tolerated. Text after the
  // closing quote is dropped, and a lone quote stays as it is.
  for (const auto& c : cases)
    EXPECT_EQ(DequoteStr(c.s, c.q), c.expected) << c.s;
}

TEST(StrUtils, ExtractQuotedStrTakesOneLevelOfQuoting) {
  struct Case {
    const char* s;
    char q;
    const char* expected;
  } cases[] = {{"'a''b' tail", '\'', "a'b"}, {"'open", '\'', "open"},
               {"plain", '\'', "plain"},     {"''", '\'', ""},
               {"\"x\"", '\'', "\"x\""},     {"", '"', ""}};
  // Text that does not start with the quote character is returned unchanged, and an empty string
  // stays empty.
  for (const auto& c : cases)
    EXPECT_EQ(ExtractQuotedStr(c.s, c.q), c.expected) << c.s;
}

TEST(StrUtils, EncloseTextDoublesTheClosingCharacter) {
  EXPECT_EQ(EncloseText("a`b", '`', '`'), "`a``b`");
  // Only the closing character is doubled. The opening one inside the text stays single.
  EXPECT_EQ(EncloseText("x]y[z", '[', ']'), "[x]]y[z]");
  EXPECT_EQ(EncloseText("", '"', '"'), "\"\"");
}

TEST(StrUtils, Format1InsertsTheTextAtEveryPlaceholder) {
  EXPECT_EQ(Format1("Duplicate worksheet \"%s\".", "A"), "Duplicate worksheet \"A\".");
  EXPECT_EQ(Format1("%s and %s", "x"), "x and x");
  // A percent sign not followed by s is kept as it is.
  EXPECT_EQ(Format1("100% sure", "x"), "100% sure");
}

TEST(StrUtils, Utf8ValidityAndCharacterStarts) {
  EXPECT_TRUE(IsValidUtf8("plain \xE2\x82\xAC \xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));     // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80")); // surrogate
  EXPECT_FALSE(IsValidUtf8("\xE2\x82"));     // cut
  std::string s = "a\xE2\x82\xAC"
                  "b";
  // Byte 2 lies inside the three-byte character at 1 to 3, so the result moves forward to the next
  // start, 4. Byte 1 is already a start.
  EXPECT_EQ(Utf8CharStart(s, 2), 4u);
  EXPECT_EQ(Utf8CharStart(s, 1), 1u);
}

// Each sequence, whether Python's strict UTF-8 decoder takes it, wherever it lies: after 0 to 33
// ASCII bytes (and after a valid two-byte character), so that it falls on each side of a
// sixteen-byte step, and with 0 to 2 ASCII bytes after it.
TEST(StrUtils, Utf8ValidityAgreesWithPythonWhereverTheSequenceLies) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"\xC3\xA9", true},
      {"\xC2\x80", true},
      {"\xDF\xBF", true},
      {"\xC1\xBF", false},
      {"\xC0\xAF", false},
      {"\xE0\xA0\x80", true},
      {"\xE0\x9F\xBF", false},
      {"\xED\x9F\xBF", true},
      {"\xED\xA0\x80", false},
      {"\xEF\xBB\xBF", true},
      {"\xEF\xBF\xBF", true},
      {"\xF0\x90\x80\x80", true},
      {"\xF0\x8F\xBF\xBF", false},
      {"\xF4\x8F\xBF\xBF", true},
      {"\xF4\x90\x80\x80", false},
      {"\xF5\x80\x80\x80", false},
      {"\xF8\x88\x80\x80\x80", false},
      {"\xFF", false},
      {"\x80", false},
      {"\xBF", false},
      {"\xC3", false},
      {"\xE2\x82", false},
      {"\xF0\x9F\x98", false},
      {"\xE2\x28\xA1", false},
      {"\xE2\x82\x28", false},
      {"\xF0\x9F\x28\x80", false},
      {"\xC3\xA9\xA9", false},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", true},
  };
  // A start of 0 to 33 puts the sequence on both sides of the steps at 16 and 32. The two-byte
  // prefix on the second check shifts every position by 2.
  for (const auto& c : cases)
    for (size_t before = 0; before <= 33; ++before)
      for (size_t after = 0; after <= 2; ++after) {
        const std::string text = std::string(before, 'a') + c.bytes + std::string(after, 'z');
        // The message gives the sequence's size instead of its bytes, which need not be printable.
        EXPECT_EQ(IsValidUtf8(text), c.valid) << before << " " << after << " " << c.bytes.size();
        EXPECT_EQ(IsValidUtf8("\xC3\xA9" + text), c.valid) << before << " " << after;
      }
}
