// Number texts of spreadsheet cells: the notation detected from one value and the plain number
// text made of it, for parameters ("DB") and for SQL literals ("SQL").
#include "database/DBImportSettings.h"
#include "database/DataStructUtil.h"
#include "database/NumberFormatParser.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace {

// Sets both separators explicitly so the results do not depend on the DBImport settings, which a
// new parser copies (see the last test).
TNumberFormatParser Parser(char System, char Import) {
  TNumberFormatParser P;
  P.SystemDecimalSeparator = System;
  P.ImportDecimalSeparator = Import;
  return P;
}

} // namespace

TEST(NumberFormatParser, DetectsTheNotationOfAValue) {
  struct Case {
    const char* Value;
    TNumberFormat Kind;
  } Cases[] = {{"1.234,56", nfNethedland},
               {"12,5", nfNethedland},
               {"0,125", nfNethedland},
               {"100-", nfNethedland},
               {"1,234", nfNormal},
               {"1,234,567", nfNormal},
               {"1,234.56", nfNormal},
               {"12,5.1", nfNormal},
               {"true", nfBoolean},
               {" No ", nfBoolean},
               {"\xE6\x98\xAF", nfBoolean},
               {"1E5", nfNormal}, // an exponent, not hexadecimal digits
               {"1E", nfHex},
               {"ABC", nfHex},
               {"1e5", nfNormal},
               {"123", nfNormal},
               {"$1,234.50", nfDollar},
               {"US$5", nfDollar},
               {"NumberInt(7", nfNumberInt},
               {"NumberLong(123)", nfNumberLong},
               {"", nfNormal}};
  // With '.' for both separators, the cases expect "1,234" and "1,234,567" to read as thousands
  // groups but "0,125" and "12,5" as decimal commas. A trailing minus picks nfNethedland, and an
  // empty value is nfNormal. A digit followed by E and digits is an exponent, while "1E" and "ABC"
  // read as hex.
  TNumberFormatParser P = Parser('.', '.');
  for (const auto& C : Cases)
    EXPECT_EQ(P.DetectKind(C.Value), C.Kind) << C.Value;
  // The same "1,234" reads as nfNethedland once the system separator is a comma.
  EXPECT_EQ(Parser(',', ',').DetectKind("1,234"), nfNethedland) << "where the computer writes decimal commas";
}

TEST(NumberFormatParser, FormatsForLiteralsAndParameters) {
  struct Case {
    const char* Value;
    TNumberFormat Kind;
    char System, Import;
    const char* Target;
    const char* Expected;
  } Cases[] = {
      {"1.234,56", nfNethedland, '.', '.', "SQL", "1234.56"},
      {"100-", nfNethedland, '.', '.', "SQL", "-100"},
      {"3,5", nfNethedland, '.', ',', "SQL", "3.5"},
      {"3,5", nfNethedland, ',', ',', "DB", "3,5"},
      {"1E5", nfHex, '.', '.', "SQL", "485"},
      {"ABC", nfHex, '.', '.', "DB", "2748"},
      {"yes", nfBoolean, '.', '.', "SQL", "1"},
      {"nope", nfBoolean, '.', '.', "SQL", "0"},
      {"1", nfBoolean, '.', '.', "SQL", "1"},
      {"NumberLong(123)", nfNumberLong, '.', '.', "SQL", "123"},
      {"NumberInt(7", nfNumberInt, '.', '.', "SQL", "7"},
      {"1,234", nfNormal, '.', ',', "SQL", "1.234"},
      {"1,234", nfNormal, '.', '.', "SQL", "1234"},
      {"1,234.5", nfNormal, ',', '.', "DB", "1,234,5"},
      {"'12'", nfNormal, '.', '.', "SQL", "12"},
      {"\"7\"", nfNormal, '.', '.', "SQL", "7"},
      // The dollar sign goes and the separators follow the normal rule: "1,234.50" would be
      // two values in a SQL text.
      {"$1,234.50", nfDollar, '.', '.', "SQL", "1234.50"},
      {"US$12", nfDollar, '.', '.', "DB", "12"},
  };
  // Hex texts become decimal: 0x1E5 = 256 + 14*16 + 5 = 485, and 0xABC = 10*256 + 11*16 + 12 =
  // 2748. A boolean text that is not read as true gives 0, as "nope" does. "SQL" output always
  // uses a dot. With a ',' system separator and '.' import separator, the "DB" target turns
  // "1,234.5" into "1,234,5". Quotes around a number are dropped.
  for (const auto& C : Cases)
    EXPECT_EQ(Parser(C.System, C.Import).FormatNumber(C.Value, C.Kind, C.Target), C.Expected) << C.Value;
}

TEST(NumberFormatParser, RefusesWhatWouldChangeTheValue) {
  TNumberFormatParser P = Parser('.', '.');
  // A column fixed to decimal commas by its first value: 12.5 is no thousands group.
  EXPECT_THROW(P.FormatNumber("12.5", nfNethedland, "SQL"), EConvertError);
  // Every dot-separated group of three digits before the decimal comma is a thousands group, so
  // 1.234.567,5 becomes 1234567.5.
  EXPECT_EQ(P.FormatNumber("1.234.567,5", nfNethedland, "SQL"), "1234567.5");
  // Hex has to fit a signed 64-bit integer. Seventeen F digits need more than 64 bits,
  // 8000000000000000 is one past the largest value, and 7FFFFFFFFFFFFFFF is exactly
  // 9223372036854775807.
  EXPECT_THROW(P.FormatNumber("FFFFFFFFFFFFFFFFF", nfHex, "SQL"), EConvertError);
  EXPECT_THROW(P.FormatNumber("8000000000000000", nfHex, "SQL"), EConvertError);
  EXPECT_EQ(P.FormatNumber("7FFFFFFFFFFFFFFF", nfHex, "SQL"), "9223372036854775807");
}

TEST(NumberFormatParser, PlainNumberLiterals) {
  // The accepted cases are an optional minus, digits, an optional fraction with digits on both
  // sides of the dot, and an optional exponent with an optional sign. A plus sign, a comma, a
  // space, a 0x prefix and trailing text are all rejected.
  for (const char* Ok : {"0", "-12", "3.25", "1e5", "-1.5E-07", "12E+3"})
    EXPECT_TRUE(IsPlainNumberLiteral(Ok)) << Ok;
  for (const char* Bad : {"", "-", "1.", ".5", "1e", "1,5", "+1", "1 2", "0x1F", "1);drop", "12abc", "1e5.2"})
    EXPECT_FALSE(IsPlainNumberLiteral(Bad)) << Bad;
}

TEST(DataStructUtil, UniqueNamesCountOnFromATail) {
  // A three-digit tail counts on, from _001 to _002. A shorter tail such as _0 is kept and _001 is
  // appended after it.
  EXPECT_EQ(MakeUniqueName("p_x_0", 30, 4), "p_x_0_001");
  EXPECT_EQ(MakeUniqueName("p_abcdefghijklmnopqrstuvwx_001", 30, 4), "p_abcdefghijklmnopqrstuvwx_002");
  EXPECT_EQ(MakeUniqueName("p_abcdefghijklmnopqrstuvwx_0", 30, 4), "p_abcdefghijklmnopqrstuvwx_001");
  EXPECT_EQ(JoinQuoted({"a", "b c"}), "\"a\",\"b c\"");
  platform::rtl::StringList S{"AbC", "X"}, D{"old"};
  // D's previous content "old" is replaced by lowered copies of S.
  LowerCaseStrings(D, S);
  EXPECT_EQ(D.Join(","), "abc,x");
}

TEST(DBImportSettings, ReadsAndWritesTheDBImportSection) {
  // Points XDG_CONFIG_HOME at a directory named after the process id, so Load starts with no
  // stored DBImport values, as the empty default type shows. The old value is restored at the end.
  const std::string Home = ::testing::TempDir() + "dbimport-" + std::to_string(::getpid());
  std::string Old = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  ::setenv("XDG_CONFIG_HOME", Home.c_str(), 1);
  TDBImportSettings::Load();
  EXPECT_EQ(TDBImportSettings::DefaultFieldType(), "");
  TDBImportSettings::DefaultFieldType() = "varchar(100)";
  TDBImportSettings::DecimalSeparator() = ',';
  TDBImportSettings::Save();
  // The in-memory values are cleared before Load, so the checks below can only pass if the values
  // come back from the saved file.
  TDBImportSettings::DefaultFieldType() = "";
  TDBImportSettings::DecimalSeparator() = '.';
  TDBImportSettings::Load();
  EXPECT_EQ(TDBImportSettings::DefaultFieldType(), "varchar(100)");
  EXPECT_EQ(TDBImportSettings::DecimalSeparator(), ',');
  EXPECT_EQ(TNumberFormatParser().ImportDecimalSeparator, ',') << "a new parser copies the setting";
  // Writes the defaults back before the environment is restored.
  TDBImportSettings::DefaultFieldType() = "";
  TDBImportSettings::DecimalSeparator() = '.';
  TDBImportSettings::Save();
  // A variable that was unset or empty is removed, not set to "".
  if (Old.empty())
    ::unsetenv("XDG_CONFIG_HOME");
  else
    ::setenv("XDG_CONFIG_HOME", Old.c_str(), 1);
}
