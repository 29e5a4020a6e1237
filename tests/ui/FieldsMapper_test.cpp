/*
 * Tests TFieldsMapper and TFieldsMapStringTranslator against in-memory source and destination
 * options. A field map is text whose rows are joined by '|' and whose parts are joined by '*'; as
 * the cases use them, the parts are an include flag, the source column, the destination field, a
 * format, and a numeric flag. The fixture wires both objects to the same Source and Dest, so text
 * the translator applies shows up in the options that the mapper and the tests read.
 */
#include "ui/FieldsMapper.h"

#include "core/Prompter.h"
#include "tests/session/support/MemoryOptions.h"
#include "tests/session/support/MemoryStore.h"
#include "tests/ui/UiTestSupport.h"

#include <QHeaderView>

namespace {

// A destination that has fields of its own (a table's).
class TFieldsDest : public TMemoryDestOptions {
public:
  // Returned as the destination's own fields, for the default map to match against.
  std::vector<std::string> Fields;
  std::vector<std::string> NewFieldList() override { return Fields; }
};

class FieldsMapper : public ui_test::QtTest {
protected:
  void SetUp() override {
    QtTest::SetUp();
    // EnsureObjects runs before the column names are set.
    Source.EnsureObjects();
    Source.ColumnNames = {"ID", "Name", "Born", "Note"};
    Mapper.SourceOptions = &Source;
    Mapper.DestOptions = &Dest;
    Translator.SourceOptions = &Source;
    Translator.DestOptions = &Dest;
  }
  TMemorySourceOptions Source;
  TFieldsDest Dest;
  TFieldsMapper Mapper;
  TFieldsMapStringTranslator Translator;
};

TEST_F(FieldsMapper, ValidateFieldsTextNamesTheFirstProblem) {
  // Any nonzero flag includes a row (both -1 and 1 do). An included row with no destination is
  // named by its number counted from 1, no included row gives "please select fields", and a
  // repeated destination names the later row first.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-1*ID*id**0|0*Name***0|-1*Born*born*yyyy-mm-dd*0", ""},
      {"-1*ID*id**0|-1*Name***0", "please config field #2"},
      {"0*ID*id**0|0*Name*name**0", "please select fields"},
      {"-1*ID*id**0|-1*Name*name**0|0*Born***0|-1*Note*id**0",
       "Destination field #4 should not same as destination field #1 please change it"},
      {"1*ID*id|1*Name*name", ""},
  };
  for (const auto& [text, message] : cases)
    EXPECT_EQ(Mapper.ValidateFieldsText(text), message) << text;
}

TEST_F(FieldsMapper, ApplyFieldsTextSelectsTheIncludedColumnsInOrder) {
  // Columns 0 and 2 are included, so their indices go in as strings, with names in the same order;
  // Born's last part, -1, makes destination field 1 numeric.
  Translator.ApplyFieldsText("-1*ID*id**0|0*Name*name**0|1*Born*born**-1");
  EXPECT_EQ(Source.SelectedColumns, (std::vector<std::string>{"0", "2"}));
  EXPECT_EQ(Source.SelectedColumnNames, (std::vector<std::string>{"ID", "Born"}));
  EXPECT_EQ(Dest.FieldNames, (std::vector<std::string>{"id", "born"}));
  EXPECT_TRUE(Dest.IsNumericField(1));
  // Empty text clears every selection.
  Translator.ApplyFieldsText("");
  EXPECT_TRUE(Source.SelectedColumns.empty());
  EXPECT_TRUE(Dest.FieldNames.empty());
}

TEST_F(FieldsMapper, TheDefaultMapMatchesNamesIgnoringCaseInTheTablesSpelling) {
  // ID and Name match "id" and "name" without regard to case and take the table's spelling; Born
  // and Note match nothing and are left out with no destination, and Extra goes unused.
  Dest.Fields = {"name", "id", "Extra"};
  Mapper.BuildDefaultFieldsText();
  EXPECT_EQ(Mapper.FieldsText, "-1*ID*id**0|-1*Name*name**0|0*Born***0|0*Note***0");
}

TEST_F(FieldsMapper, CheckGridRefusesDuplicatesNamingTheLaterRowFirst) {
  TScriptedPrompter prompter;
  TPrompterScope scope(prompter);
  // One Ok for each of the three refusals below.
  prompter.Answers = {TPromptButton::Ok, TPromptButton::Ok, TPromptButton::Ok};
  TMapGrid grid;
  using K = TMapGrid::TColumnKind;
  grid.SetColumns({"Include", "Source", "Field"}, {K::Check, K::ReadOnly, K::PickList});
  grid.SetRowCount(6);
  for (int r = 0; r < 6; ++r) {
    grid.SetCell(r, 0, "1");
    grid.SetCell(r, 2, "f" + std::to_string(r));
  }
  // Rows 1 and 4, counted from 0, share a field, which the messages call columns #2 and #5.
  grid.SetCell(1, 2, "id");
  grid.SetCell(4, 2, "id");
  EXPECT_FALSE(TFieldsMapper::CheckGrid(grid, 0, 2));
  // The later duplicate becomes the current row, so the user lands on the row to change.
  EXPECT_EQ(grid.currentRow(), 4);
  // An included row with an empty field is refused as not configured.
  grid.SetCell(4, 2, "");
  EXPECT_FALSE(TFieldsMapper::CheckGrid(grid, 0, 2));
  // With no row ticked, the check asks for a selection.
  TFieldsMapper::SelectNoRows(grid, 0);
  EXPECT_FALSE(TFieldsMapper::CheckGrid(grid, 0, 2));
  ASSERT_EQ(prompter.Asked.size(), 3u);
  EXPECT_EQ(prompter.Asked[0].Text, "column #5 should not same as column #2 please change it.");
  EXPECT_EQ(prompter.Asked[1].Text, "please config column #5");
  EXPECT_EQ(prompter.Asked[2].Text, "please select columns.");
  TFieldsMapper::SelectAllRows(grid, 0);
  grid.SetCell(4, 2, "f4");
  EXPECT_TRUE(TFieldsMapper::CheckGrid(grid, 0, 2));
}

TEST_F(FieldsMapper, PreviewShowsTheFirstRowsWithLongValuesCut) {
  // The 1000-character value is shown cut to 600 characters.
  const std::string longValue(1000, 'x');
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 15; ++i)
    rows.push_back({std::to_string(i), i == 0 ? longValue : "short"});
  AddMemoryTable("preview", {"Number", "Text"}, rows);
  TMemoryDataReader reader;
  reader.TableName = "preview";
  reader.SetHasHeader(true);
  reader.Open();
  QTableWidget grid;
  // Rows beyond the limit of 10 are not read into the grid.
  TFieldsMapper::FillPreviewGrid(grid, reader, 10);
  reader.Close();
  ASSERT_EQ(grid.rowCount(), 10);
  ASSERT_EQ(grid.columnCount(), 2);
  // With a header in the data, its first row gives the column titles.
  EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), "Text");
  EXPECT_EQ(grid.item(0, 1)->text(), QString(600, 'x'));
  EXPECT_EQ(grid.item(9, 0)->text(), "9");
  EXPECT_EQ(grid.columnWidth(1), 300);
}

} // namespace
