// Column types and date formats from sample rows, with a date-format parser that knows a few
// ISO layouts, and the sample value tests they rest on.
#include "platform/rtl/Exception.h"
#include "session/SampleColumnTests.h"
#include "session/TableStruct.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// Detects "yyyy-mm-dd", "yyyy-mm-dd hh24:mi:ss.ff" and the digit-only "yyyymm" when every
// non-empty value of the column has that layout; translates by prefixing "db:".
class TIsoDateParser : public IDateFormatParser {
public:
  // Tests how TTableStruct proposes a field type for each column from sampled text, how it derives
  // the precision and scale of an exact decimal when each cell's format fixes the decimals, and
  // how it replaces "auto detect" date formats through a date-format parser. The fixture installs
  // a creator that returns TIsoDateParser for any name and removes it in TearDown, so date
  // detection sees only the layouts defined here. Column turns a list of values into a one-column
  // sample, one row per value. Errors for a field whose index lies past the sample's width are
  // checked against exact messages, and the sample value predicates behind the type proposals are
  // tested on their own.
  std::string DetectColumnFormat(const TSampleRows& Rows, int Column) override {
    // Each value is matched whole against every layout, and the last layout that matches is kept.
    static const std::pair<std::regex, const char*> Layouts[] = {
        {std::regex(R"(\d{4}-\d{2}-\d{2})"), "yyyy-mm-dd"},
        {std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d+)"), "yyyy-mm-dd hh24:mi:ss.ff"},
        {std::regex(R"(\d{6})"), "yyyymm"},
        {std::regex(R"(\d{5}(\.\d+)?)"), "EXCEL SERIAL"},
    };
    // Any records whether a non-empty value was seen, so a column of empty values only returns
    // "CANNOT DETECT".
    bool Any = false;
    const char* Found = nullptr;
    for (const auto& Row : Rows) {
      const std::string& V = Row.at(Column);
      // Empty values take no part in the decision.
      if (V.empty()) continue;
      Any = true;
      const char* Match = nullptr;
      for (const auto& L : Layouts)
        if (std::regex_match(V, L.first)) Match = L.second;
      // A value no layout matches, or two values with different layouts, stops detection;
      // {"2020-01-31", "202001"} gives "Cannot Detect".
      if (!Match || (Found && Found != std::string(Match))) return "Cannot Detect";
      Found = Match;
    }
    return Any ? Found : "CANNOT DETECT";
  }
  // A column of "2020-01-31" values yields "db:yyyy-mm-dd", which the auto-detect test expects to
  // find in DateFormats.
  std::string DetectColumnDBFormat(const TSampleRows& Rows, int Column) override {
    return TranslateFormat(DetectColumnFormat(Rows, Column));
  }
  std::string TranslateFormat(const std::string& Format) override { return "db:" + Format; }
};

class TableStructTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The creator ignores the name it is given, so every lookup gets this parser.
    SetDateFormatParserCreator([](const std::string&) { return std::make_unique<TIsoDateParser>(); });
  }
  // The creator is reset to nullptr so that later tests do not use this parser.
  void TearDown() override { SetDateFormatParserCreator(nullptr); }
};

TSampleRows Column(std::vector<std::string> Values) {
  TSampleRows Rows;
  for (auto& V : Values)
    Rows.push_back({V});
  return Rows;
}

TEST_F(TableStructTest, FieldTypesFromSamples) {
  // 300 characters is past the 255 that SampleColumnHasLongText still accepts, so this value makes
  // its column ftMemo.
  const std::string Long(300, 'x');
  struct Case {
    const char* What;
    std::vector<std::string> Values;
    TFieldType Type;
  } Cases[] = {
      {"small integers and an empty value", {"12", "7", ""}, ftInteger},
      {"negative integer", {"-3", "20"}, ftInteger},
      {"ten digits above 32 bits", {"4294967296", "1"}, ftLargeint},
      {"a fraction", {"1.5", "2"}, ftFloat},
      {"an exponent", {"1e5"}, ftFloat},
      {"leading zeros stay text for the integer tests", {"007"}, ftFloat},
      {"a comma is no decimal point", {"2,5"}, ftString},
      {"a long text wins over numbers", {"1", Long, "2"}, ftMemo},
      {"ISO dates without a time of day", {"2020-01-31", "2021-12-01"}, ftDate},
      {"fractional seconds", {"2020-01-31 10:11:12.123"}, ftTimeStamp},
      {"six digits are a number, not a month", {"202001", "202112"}, ftInteger},
      {"Excel serials are numbers", {"43831.5"}, ftFloat},
      {"only empty and N/A values", {"", "N/A", "n/a"}, ftString},
      {"mixed text", {"1", "abc"}, ftString},
  };
  // Each case uses a fresh structure with the single field "F"; the six-digit case matches the
  // parser's yyyymm layout yet is proposed as ftInteger.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TTableStruct S;
    S.SetFieldNames({"F"});
    S.ReadSourceSampleForFieldTypes(Column(C.Values));
    // The types are compared by name so that a failure prints readable type names.
    EXPECT_EQ(FieldTypeName(S.FieldTypes.at("F")), FieldTypeName(C.Type));
  }
}

// Each sampled text with the decimals its cell's format fixes (-1: none) -> the proposal.
TEST_F(TableStructTest, NumbersShownWithFixedDecimalsBecomeExactDecimals) {
  // Cells pairs each sampled text with the number of decimals its cell format fixes.
  struct Case {
    const char* What;
    std::vector<std::pair<std::string, int>> Cells;
    TFieldType Type;
    int Precision, Scale; // of an ftBCD column
  } Cases[] = {
      {"0.00: ten digits before the point at least", {{"1234.50", 2}, {"-0.05", 2}, {"", -1}}, ftBCD, 12, 2},
      {"#,##0.00 with currency and a negative in parentheses",
       {{"$1,234,567.89", 2}, {"($5.00)", 2}},
       ftBCD,
       12,
       2},
      {"room for a thousand times the largest", {{"12345678901.5", 1}, {"N/A", -1}}, ftBCD, 15, 1},
      {"the largest count of decimals", {{"1.5", 1}, {"2.125", 3}}, ftBCD, 13, 3},
      {"a percentage's value has two decimals more", {{"150.00%", 4}, {"-0.05%", 4}}, ftBCD, 14, 4},
      {"whole numbers keep their integer proposal", {{"12", 0}, {"7", 0}}, ftInteger, 0, 0},
      {"one cell without fixed decimals", {{"1.50", 2}, {"2.25", -1}}, ftFloat, 0, 0},
      {"a text among them", {{"1.50", 2}, {"none", -1}}, ftString, 0, 0},
      {"no decimals known (a text file)", {{"1.50", -1}, {"2.25", -1}}, ftFloat, 0, 0},
      {"too wide for MySQL falls back", {{std::string(60, '9') + ".00000000", 8}}, ftFloat, 0, 0},
      {"wide, kept within 65 digits", {{std::string(60, '9') + ".00", 2}}, ftBCD, 65, 2},
      {"more than 30 decimals falls back", {{"0." + std::string(31, '1'), 31}}, ftFloat, 0, 0},
      {"a long text still wins", {{std::string(300, '1') + ".00", 2}}, ftMemo, 0, 0},
  };
  // The cases fit a rule of at least ten integer digits, or three more than the widest value:
  // "1234.50" gives 10+2=12, "12345678901.5" gives 11+3+1=15, and 60 nines give 63+2=65, while
  // 63+8=71 exceeds 65 and falls back to ftFloat.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TSampleRows Rows;
    TSampleDecimals Decimals;
    for (const auto& [Text, D] : C.Cells) {
      // Column 0 is the constant text "x" with no fixed decimals, so only column 1 can become
      // ftBCD.
      Rows.push_back({"x", Text});
      Decimals.push_back({-1, D});
    }
    TTableStruct S;
    S.SetFieldNames({"Name", "F"});
    S.ReadSourceSampleForFieldTypes(Rows, Decimals);
    EXPECT_EQ(FieldTypeName(S.FieldTypes.at("F")), FieldTypeName(C.Type));
    ASSERT_EQ(S.PositionDecimals.size(), 2u);
    EXPECT_EQ(S.PositionDecimals[1].Precision, C.Precision);
    EXPECT_EQ(S.PositionDecimals[1].Scale, C.Scale);
    // A column that is not an exact decimal keeps precision 0.
    EXPECT_EQ(S.PositionDecimals[0].Precision, 0);
  }
}

TEST_F(TableStructTest, ColumnCountErrorsNameTheMissingField) {
  TSampleRows Rows = {{"1", "2", "3"}};
  TTableStruct S;
  // There are four names but only three sample columns, so field D at index 3 is past the last
  // index, 2.
  S.SetFieldNames({"A", "B", "C", "D"});
  try {
    S.ReadSourceSampleForFieldTypes(Rows);
    FAIL() << "expected the column-count error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(),
              "Column Count should not > 3\r\n TTableStruct.ReadSourceSampleForFieldTypes, FieldName: D "
              "FieldIndex: 3 >  Source Column Count: 3 - 1");
  }
  try {
    // The file-destination sampling applies the same column-count check and names its own method
    // in the message.
    S.ReadSourceSampleForToFile(Rows);
    FAIL() << "expected the column-count error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(),
              "Column Count should not > 3\r\n TTableStruct.ReadSourceSampleForToFile, FieldName: D "
              "FieldIndex: 3 >  Source Column Count: 3 - 1");
  }
}

TEST_F(TableStructTest, AutoDetectColumnsGetTheirDatabaseFormat) {
  TSampleRows Rows = {{"2020-01-31", "x", "1"}, {"2020-02-01", "y", "2"}};
  TTableStruct S;
  S.SetFieldNames({"D", "T", "N"});
  // "Auto Detect" asks the parser, while N's explicit format is kept as it is.
  S.DateFormats.AddLine("D=Auto Detect");
  S.DateFormats.AddLine("N=mm/dd/yyyy");
  EXPECT_TRUE(S.HasAutoDetectType());
  S.ReadSourceSample(Rows);
  EXPECT_EQ(S.DateFormats.Values("D"), "db:yyyy-mm-dd");
  EXPECT_EQ(S.DateFormats.Values("N"), "mm/dd/yyyy") << "a given format stays";
  // Once D holds the translated format, no auto-detect entry remains.
  EXPECT_FALSE(S.HasAutoDetectType());

  // A date test for a column the structure does not have names it instead of reading column -1.
  S.DateFormats.AddLine("Missing=auto detect");
  try {
    S.ReadSourceSample(Rows);
    FAIL() << "expected an error";
  } catch (const Exception& E) {
    EXPECT_NE(E.Message().find("FieldName: Missing"), std::string::npos) << E.Message();
  }

  TTableStruct Short;
  Short.SetFieldNames({"A", "B", "C"});
  Short.DateFormats.AddLine("C=auto detect");
  try {
    // A two-column sample against field C at index 2 fails with an exact message.
    Short.ReadSourceSample({{"1", "2"}});
    FAIL() << "expected an error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(),
              "TTableStruct.ReadSourceSample, FieldName: C FieldIndex: 2 >  Source Column Count: 2 - 1");
  }
}

TEST_F(TableStructTest, FileDestinationSampling) {
  TSampleRows Rows = {{"2020-01-31", "1.5", "abc", ""}, {"2020-02-01", "2", "def", ""}};
  TTableStruct S;
  S.SetFieldNames({"When", "Amount", "Name", "Empty"});
  // An entry for a field the structure lacks is dropped, so afterwards the text holds only When.
  S.DateFormats.AddLine("Old=x");
  S.ReadSourceSampleForToFile(Rows);
  // For a file destination, only the date column gets a format; Amount (1.5 and 2) becomes a
  // number field, while the text column and the empty column get neither.
  EXPECT_EQ(S.DateFormats.Text(), "When=db:yyyy-mm-dd\r\n");
  EXPECT_EQ(S.NumberFields, std::vector<std::string>{"Amount"});
}

TEST_F(TableStructTest, ClearAndTypeList) {
  TTableStruct S;
  S.SetFieldNames({"A", "B"});
  S.FieldTypes["A"] = ftDateTime;
  // A field with no type lists with an empty value, and asking IsDateTimeField about it throws.
  EXPECT_EQ(S.GetFieldTypeList().Text(), "A=ftDateTime\nB=\n");
  EXPECT_TRUE(S.IsDateTimeField("A"));
  EXPECT_THROW(S.IsDateTimeField("B"), Exception);
  S.TableName = "t";
  // Clear resets LoadType to "Replace" and empties the table name and the field list.
  S.Clear();
  EXPECT_EQ(S.LoadType, "Replace");
  EXPECT_EQ(S.TableName, "");
  EXPECT_EQ(S.GetFieldTypeList().Count(), 0);
}

TEST(SampleColumnTests, ValueTests) {
  struct Case {
    std::vector<std::string> Values;
    bool Number, Integer, Int64, Float;
  } Cases[] = {
      {{"1", "20", "-3"}, true, true, true, true},
      {{"007"}, true, false, false, true},
      {{"+5"}, true, false, false, true},
      {{"1.0"}, true, false, false, true},
      {{"2147483648"}, true, false, true, true},
      {{"1e5", "2.5"}, true, false, false, true},
      {{"2,5"}, false, false, false, false},
      {{" 12 "}, false, false, false, true},
      {{"", "N/A", "n/a"}, false, false, false, false},
      {{"0x10"}, false, false, false, true},
  };
  // "007", "+5" and "1.0" are numbers but not integers, " 12 " and "0x10" are floats but not
  // numbers, and 2147483648 fits Int64 but not Integer.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Values.front());
    TSampleRows Rows = Column(C.Values);
    EXPECT_EQ(SampleColumnIsNumber(Rows, 0), C.Number);
    EXPECT_EQ(SampleColumnIsInteger(Rows, 0), C.Integer);
    EXPECT_EQ(SampleColumnIsInt64(Rows, 0), C.Int64);
    EXPECT_EQ(SampleColumnIsFloat(Rows, 0), C.Float);
    // A column past the end of each one-column row gives false rather than an out-of-range read.
    EXPECT_FALSE(SampleColumnIsNumber(Rows, 1)) << "a column beyond the first row";
  }
  std::string Accented;
  // 128 repetitions of a two-byte sequence give 256 bytes.
  for (int I = 0; I < 128; ++I)
    Accented += "\xC3\xA9";
  // 255 characters are not long text, 256 are; one long value among others is enough, and an empty
  // sample is not long.
  EXPECT_FALSE(SampleColumnHasLongText(Column({std::string(255, 'x')}), 0));
  EXPECT_TRUE(SampleColumnHasLongText(Column({"", std::string(256, 'x')}), 0));
  EXPECT_TRUE(SampleColumnHasLongText(Column({Accented}), 0));
  EXPECT_FALSE(SampleColumnHasLongText({}, 0));
}

} // namespace
