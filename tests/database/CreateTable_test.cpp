// The create-table dialog without its window: the columns proposed from a sheet, the checks of
// the OK button, the grid handlers, and the script that makes on the server the table the
// dialog describes.
#include "database/CreateTableCommand.h"
#include "database/CreateTableForm.h"
#include "database/DataStructUtil.h"
#include "database/StructDateFormatParser.h"
#include "database/TableCreateHelper.h"
#include "database/TableCreator.h"

#include "core/Prompter.h"
#include "platform/db/Query.h"
#include "platform/rtl/StrUtils.h"
#include "session/IDateFormatParser.h"
#include "source/ExcelSourceOptions.h"
#include "spreadsheet/readers/SpreadFormats.h"
#include "tests/database/dest_side.h"
#include "tests/platform/db/TestDb.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Answers every question with OK and keeps what was shown.
class TRecordingPrompter : public IPrompter {
public:
  // Every request, in order; tests clear it before the step they check.
  std::vector<TPromptRequest> Asked;
  // Always OK, so a confirmation never stops the flow under test.
  TPromptButton Ask(const TPromptRequest& request) override {
    Asked.push_back(request);
    return TPromptButton::Ok;
  }
  // Text input and path choice always report a cancel.
  bool InputText(const std::string&, const std::string&, std::string&, bool) override { return false; }
  bool ChoosePath(const TFileDialogRequest&, std::string&) override { return false; }
  // Only the message texts, so a test can compare the whole sequence of prompts at once.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& r : Asked)
      out.push_back(r.Text);
    return out;
  }
};

// The dialog as a user drives it: OnShow acts while it shows; the "Execute SQL" window runs the
// script, edited by EditScript when set.
class TTestForm : public TCreateTableForm {
public:
  // Static so that a test can set it before the command under test makes the form through the
  // maker; the fixture resets both hooks around every test.
  static inline std::function<void(TTestForm&)> OnShow;
  static inline std::function<std::string(const std::string&)> EditScript;
  std::vector<std::string> Scripts; // as the execute window got them
  int Shown = 0;

  // Does not block: OnShow runs inside the call, so everything it does happens during the
  // command's Execute.
  void ShowModal() override {
    ++Shown;
    if (OnShow) OnShow(*this);
  }
  // Runs the script through a real TTableCreateExecution that shares the form's creator.
  // ResultText starts as "canceled", so a run that does not set it reads as canceled; a successful
  // run leaves "created", as the edited-script test shows.
  std::string ShowExecuteForm(const std::string& script) override {
    Scripts.push_back(script);
    TTableCreateExecution run;
    run.TableCreator = TableCreator;
    run.ResultText = "canceled";
    run.ExecuteClick(EditScript ? EditScript(script) : script);
    return run.ResultText;
  }
};

class CreateTable : public ::testing::Test {
protected:
  void SetUp() override {
    // Every dialog the commands open is now a TTestForm, with no window.
    TCreateTableForm::SetMaker([] { return std::make_unique<TTestForm>(); });
    TTestForm::OnShow = nullptr;
    TTestForm::EditScript = nullptr;
  }
  void TearDown() override {
    // The maker and the static hooks would outlive this test, so they are cleared here as well as
    // in SetUp.
    TCreateTableForm::SetMaker(nullptr);
    TTestForm::OnShow = nullptr;
    TTestForm::EditScript = nullptr;
  }
  // Declared before Scope_ because members are built in declaration order and the scope is given
  // this prompter; the message checks rely on prompts reaching it.
  TRecordingPrompter Prompter_;
  TPrompterScope Scope_{Prompter_};
};

// Flag cells hold "0" or "1" as strings; by default a column is nullable, with no key and no
// auto-increment.
TCreateTableColumn Column(const std::string& name, const std::string& type, const std::string& def = "",
                          const std::string& notNull = "0", const std::string& key = "0",
                          const std::string& autoInc = "0") {
  TCreateTableColumn c;
  c.FieldName = name;
  c.DataType = type;
  c.Default = def;
  c.NotNull = notNull;
  c.PrimaryKey = key;
  c.AutoIncrement = autoInc;
  return c;
}

TCreateTableIndex Index(const std::string& name, const std::string& columns, const std::string& type) {
  TCreateTableIndex i;
  i.IndexName = name;
  i.Columns = columns;
  i.IndexType = type;
  return i;
}

std::vector<std::string> Names(const std::vector<TCreateTableColumn>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows)
    out.push_back(r.FieldName);
  return out;
}

std::vector<std::string> Types(const std::vector<TCreateTableColumn>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows)
    out.push_back(r.DataType);
  return out;
}

} // namespace

// ------------------------------------------------------------------ without a server

TEST_F(CreateTable, HelperKeepsEveryFieldAndMapsItsType) {
  TTableCreateHelper helper;
  // With DefaultFieldType emptied, a string type and an empty type still come out as varchar(255).
  helper.TypeMap.DefaultFieldType.clear();
  TNameValueList fields;
  for (auto [name, type] : {std::pair{"Amount", "ftFloat"},
                            {"Amount", "ftInteger"},
                            {"", "ftString"},
                            {"On", "ftDateTime"},
                            {"Note", "ftMemo"},
                            {"Big", "ftLargeint"},
                            {"X", ""}})
    fields.Add(name, type);
  // Repeated and empty names stay, in their order; a float becomes double, an integer or a large
  // integer bigint, a memo longtext.
  helper.LoadFromSourceFields(fields, "MySQL");
  EXPECT_EQ(helper.ColumnTypes.Lines(),
            (std::vector<std::string>{"Amount=double", "Amount=bigint", "=varchar(255)", "On=datetime",
                                      "Note=longtext", "Big=bigint", "X=varchar(255)"}));
  // Text columns that together pass MySQL's row size become text.
  TNameValueList wide;
  // A hundred varchar(255) columns are together too wide for one MySQL row, so all of them become
  // text while the integer column stays bigint.
  for (int i = 0; i < 100; ++i)
    wide.Add("c" + std::to_string(i), "ftString");
  wide.Add("n", "ftInteger");
  helper.LoadFromSourceFields(wide, "MySQL");
  EXPECT_EQ(helper.ColumnTypes.Values("c0"), "text");
  EXPECT_EQ(helper.ColumnTypes.Values("c99"), "text");
  EXPECT_EQ(helper.ColumnTypes.Values("n"), "bigint");
}

// Each case starts from a form that passes, changes one thing, and expects OK to refuse with
// exactly that one message, run no script and leave Created false. CheckInputs then names the
// place and a zero-based row; the message counts rows from 1, and -1 means a problem not tied to a
// row.
TEST_F(CreateTable, ChecksOfTheOkButton) {
  TMysqlTableCreator creator;
  struct Case {
    const char* what;
    std::function<void(TTestForm&)> change;
    std::string message;
    TCreateTableProblem::TPlace place;
    int row;
  } cases[] = {
      {"no table name", [](TTestForm& f) { f.TableName = "  "; }, "Please input Table Name",
       TCreateTableProblem::TableName, -1},
      {"bad table name", [](TTestForm& f) { f.TableName = "a-b"; },
       "Table Name can not contain char \" -  \".", TCreateTableProblem::TableName, -1},
      {"no column", [](TTestForm& f) { f.Columns.clear(); }, "No Field, Please add",
       TCreateTableProblem::ColumnGrid, -1},
      {"no field name", [](TTestForm& f) { f.Columns[1].FieldName = " "; }, "Please input Field Name, Row: 2",
       TCreateTableProblem::ColumnGrid, 1},
      {"bad field name", [](TTestForm& f) { f.Columns[1].FieldName = "a$b"; },
       "Field Name can not contain char \" $  \". Row: 2", TCreateTableProblem::ColumnGrid, 1},
      {"a space in a field name", [](TTestForm& f) { f.Columns[1].FieldName = "first name"; },
       "Field Name can not contain a space. Row: 2", TCreateTableProblem::ColumnGrid, 1},
      {"a tab in the table name", [](TTestForm& f) { f.TableName = "my\ttable"; },
       "Table Name can not contain a tab.", TCreateTableProblem::TableName, -1},
      {"no type", [](TTestForm& f) { f.Columns[1].DataType = ""; }, "Please select Data Type, Row: 2",
       TCreateTableProblem::ColumnGrid, 1},
      {"key on a text type",
       [](TTestForm& f) {
         // The upper-case spelling is refused as well; the message for a key on a text type gives
         // no row number.
         f.Columns[1].DataType = "LONGTEXT";
         f.Columns[1].PrimaryKey = "1";
       },
       "can not set primary key to data type LONGTEXT", TCreateTableProblem::ColumnGrid, 1},
      {"key on a blob type",
       [](TTestForm& f) {
         f.Columns[1].DataType = "blob";
         f.Columns[1].PrimaryKey = "1";
       },
       "can not set primary key to data type blob", TCreateTableProblem::ColumnGrid, 1},
      // The server takes ID and id for one column.
      {"repeated column", [](TTestForm& f) { f.Columns[1].FieldName = "ID"; },
       "Duplicate column name \"ID\" at row 1 and row 2", TCreateTableProblem::ColumnGrid, 1},
      {"no index name", [](TTestForm& f) { f.Indexes[0].IndexName = ""; }, "Please input Index Name, Row: 1",
       TCreateTableProblem::IndexGrid, 0},
      {"bad index name", [](TTestForm& f) { f.Indexes[0].IndexName = "i$"; },
       "Index Name can not contain char \" $  \". Row: 1", TCreateTableProblem::IndexGrid, 0},
      {"no index columns", [](TTestForm& f) { f.Indexes[0].Columns = " , "; }, "Please input Columns, Row: 1",
       TCreateTableProblem::IndexGrid, 0},
      {"unknown index column", [](TTestForm& f) { f.Indexes[0].Columns = "name, nope"; },
       "Unknown column \"nope\" in Columns, Row: 1", TCreateTableProblem::IndexGrid, 0},
      {"repeated index", [](TTestForm& f) { f.Indexes.push_back(Index("IX", "id", "UNIQUE")); },
       "Duplicate index name \"IX\" at row 1 and row 2", TCreateTableProblem::IndexGrid, 1},
  };
  for (const auto& c : cases) {
    // Labels any failure with the case it comes from.
    SCOPED_TRACE(c.what);
    TTestForm f;
    f.SetTableCreator(&creator);
    f.TableName = "t";
    // The base form: a not-null key column "id", a "name" column and one index on "name".
    f.Columns = {Column("id", "int", "", "1", "1"), Column("name", "varchar(20)")};
    f.Indexes = {Index("ix", "name", "NON_UNIQUE")};
    TCreateTableProblem ok;
    // If the base form failed, every case would prove nothing, so the case stops here.
    ASSERT_TRUE(f.CheckInputs(ok)) << ok.Message;
    c.change(f);
    // Cleared after the base check, so only the messages from OkClick count.
    Prompter_.Asked.clear();
    EXPECT_FALSE(f.OkClick());
    EXPECT_EQ(Prompter_.Texts(), std::vector<std::string>{c.message});
    EXPECT_TRUE(f.Scripts.empty()) << "nothing runs before the inputs are right";
    EXPECT_FALSE(f.Created);
    TCreateTableProblem p;
    f.CheckInputs(p);
    EXPECT_EQ(p.Place, c.place);
    EXPECT_EQ(p.Row, c.row);
    // "View SQL" shows no script for a name that OK refuses: the same message, the form stays.
    const bool badName = c.message.find("can not contain") != std::string::npos;
    Prompter_.Asked.clear();
    // For a name error the SQL view refuses with the same message and SqlView stays false; for any
    // other problem it switches and says nothing.
    f.ChangeView(true);
    EXPECT_EQ(f.SqlView, !badName);
    EXPECT_EQ(Prompter_.Texts(), badName ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    f.ChangeView(false);
  }
}

TEST_F(CreateTable, GridHandlers) {
  TMysqlTableCreator creator;
  TTestForm f;
  f.SetTableCreator(&creator);
  // The mode list has exactly these three entries in this order, and the type list is the
  // creator's.
  EXPECT_EQ(f.FieldTypeModes, (std::vector<std::string>{"Auto Detect", "varchar(255)", "text"}));
  EXPECT_EQ(f.DataTypes, creator.DataTypes);

  // Clearing Not Null clears the key and auto-increment marks of that row only.
  f.Columns = {Column("id", "int", "", "1", "1", "1"), Column("n", "int", "", "1", "1", "1")};
  // The cell is cleared first, then the handler reads the row as it now is.
  f.Columns[0].NotNull = "0";
  f.NotNullCleared(0);
  EXPECT_EQ(f.Columns[0].PrimaryKey, "0");
  EXPECT_EQ(f.Columns[0].AutoIncrement, "0");
  EXPECT_EQ(f.Columns[1].PrimaryKey, "1");
  // Row 1 is still Not Null, so nothing is cleared there.
  f.NotNullCleared(1);
  EXPECT_EQ(f.Columns[1].PrimaryKey, "1") << "a row still Not Null keeps its marks";

  // Insert below the current row, at the top of an empty grid, at the end without a current row.
  f.Columns = {};
  // Trace: empty grid, -1 gives row 0 "a"; below 0 gives 1 "c"; below 0 again gives 1 "b", pushing
  // "c" to 2; -1 appends at 3; 9 counts as the last row and appends at 4.
  EXPECT_EQ(f.InsertColumn(-1), 0);
  f.Columns[0].FieldName = "a";
  EXPECT_EQ(f.InsertColumn(0), 1);
  f.Columns[1].FieldName = "c";
  EXPECT_EQ(f.InsertColumn(0), 1);
  f.Columns[1].FieldName = "b";
  EXPECT_EQ(f.InsertColumn(-1), 3);
  EXPECT_EQ(f.InsertColumn(9), 4) << "a current row beyond the last counts as the last";
  EXPECT_EQ(Names(f.Columns), (std::vector<std::string>{"a", "b", "c", "", ""}));
  // Row 9 also counts as the last, so the trailing empty row goes; then row 1 "b" goes.
  EXPECT_TRUE(f.DeleteColumn(9));
  EXPECT_TRUE(f.DeleteColumn(1));
  EXPECT_EQ(Names(f.Columns), (std::vector<std::string>{"a", "c", ""}));
  Prompter_.Asked.clear();
  // No current row (-1), and a row in an empty index grid, are both refused with a message.
  EXPECT_FALSE(f.DeleteColumn(-1));
  EXPECT_FALSE(f.DeleteIndex(0));
  EXPECT_EQ(Prompter_.Texts(), (std::vector<std::string>{"Please select the COLUMN you want to delete.",
                                                         "Please select the INDEX you want to delete."}));
  EXPECT_EQ(f.InsertIndex(-1), 0);
  // A new index row starts as NON_UNIQUE.
  EXPECT_EQ(f.Indexes[0].IndexType, "NON_UNIQUE");
  EXPECT_TRUE(f.DeleteIndex(0));
  EXPECT_TRUE(f.Indexes.empty());

  // "Auto Detect" restores the proposed types, also after a rename; a row the user added keeps
  // what it has.
  TNameValueList fields;
  fields.Add("Qty", "bigint");
  // A field with no type is proposed as varchar(255).
  fields.Add("Name", "");
  f.SetSourceFields(fields);
  f.FillColumnsFromSource();
  EXPECT_EQ(Types(f.Columns), (std::vector<std::string>{"bigint", "varchar(255)"}));
  f.InsertColumn(1);
  f.Columns[2].DataType = "date";
  f.Columns[0].FieldName = "quantity";
  // Text mode sets every row, the added one too.
  f.FieldTypeModeChange("text");
  EXPECT_EQ(Types(f.Columns), (std::vector<std::string>{"text", "text", "text"}));
  // The two proposed rows get their types back even after the rename; the added row keeps "text",
  // the value text mode gave it, not its earlier "date".
  f.FieldTypeModeChange("Auto Detect");
  EXPECT_EQ(Types(f.Columns), (std::vector<std::string>{"bigint", "varchar(255)", "text"}));
}

TEST(MakeUniqueNameUtf8, NeverCutsALetter) {
  std::string czech;
  for (int i = 0; i < 64; ++i)
    czech += "\xC5\x99"; // ř
  // 64 two-byte letters make 128 bytes; the limit counts letters, so 60 letters (120 bytes) plus
  // the 4-character "_001" make exactly 64 and no letter is split.
  const std::string unique = MakeUniqueName(czech, 64, 4);
  EXPECT_EQ(unique, czech.substr(0, 120) + "_001");
  EXPECT_TRUE(platform::rtl::IsValidUtf8(unique));
  // A name that already ends in "_001" gets "_002" instead of a second suffix.
  EXPECT_EQ(MakeUniqueName(czech.substr(0, 120) + "_001", 64, 4), czech.substr(0, 120) + "_002");
}

// ------------------------------------------------------------------ on the test server

namespace {
std::string Fixture() {
  return std::string(TABULON_TEST_DATA_DIR) + "/database/new_table.xlsx";
}

// The name is bound as a parameter, so it needs no quoting; only a count of exactly one means the
// table is in the current database.
bool TableExists(TUniConnection& c, const std::string& table) {
  TUniQuery q(&c);
  q.SetSQL(
      "select count(*) from information_schema.TABLES where TABLE_SCHEMA = database() and TABLE_NAME = :t");
  q.ParamByName("t").SetAsString(table);
  q.Open();
  return q.Fields(0).AsInteger() == 1;
}
} // namespace

TEST_F(CreateTable, ProposesTheSheetsColumnsWithTheirDetectedTypes) {
  dest_side::TDestSide side;
  // Without a reachable test server the server tests are skipped, not failed.
  if (!side.Connect())
    GTEST_SKIP() << "no test MariaDB: set TABULON_TEST_MYSQL_* (tools/mariadb-test-server.sh)";
  // Registers the spreadsheet formats before the source opens the workbook.
  RegisterAllSpreadFormats();
  // Dates are detected as in the program.
  SetDateFormatParserCreator([](const std::string& kind) -> std::unique_ptr<IDateFormatParser> {
    return std::make_unique<TStructDateFormatParser>(NewKindDateFormatParser(kind).release());
  });
  // The destructor resets the global creator even when an ASSERT below leaves the test early.
  struct TForgetCreator {
    ~TForgetCreator() { SetDateFormatParserCreator(nullptr); }
  } forget;
  TExcelSourceOptions source;
  source.SetSourceFile(Fixture());
  source.Sheet = "New Orders";
  // The first row of the sheet gives the column names.
  source.Header = true;
  source.EnsureObjects();
  source.AfterLoad();

  std::vector<TCreateTableColumn> proposed, asText, again;
  std::string table, schema;
  // Records the proposal before any change, then after text mode, then after switching back to
  // Auto Detect. It never clicks OK, so Execute reports nothing created.
  TTestForm::OnShow = [&](TTestForm& f) {
    proposed = f.Columns;
    table = f.TableName;
    schema = f.Schema;
    f.FieldTypeModeChange("text");
    asText = f.Columns;
    f.FieldTypeModeChange("Auto Detect");
    again = f.Columns;
  };
  TDestTableCreator creator;
  creator.Schema = side.Conn().Database();
  creator.SetSourceOptions(&source);
  EXPECT_FALSE(creator.Execute()) << "closed without creating";

  // The name comes from the sheet "New Orders": lower-cased, with the blank as "_".
  EXPECT_EQ(table, "new_orders");
  EXPECT_EQ(schema, side.Conn().Database());
  // Lower-cased, with blanks as "_" and parentheses dropped, cut to 64 characters; a repeated
  // name gets "_001", an empty header cell is named after its place.
  const std::string long64 = "quantity_ordered_by_the_customer_in_the_first_week_after_the_lau";
  ASSERT_EQ(long64.size(), 64u);
  // "amount" repeats and becomes "amount_001"; the empty third header cell becomes "field_2"; the
  // second long header is cut to 60 so that "_001" still fits in 64.
  EXPECT_EQ(Names(proposed), (std::vector<std::string>{"amount", "amount_001", "field_2", long64,
                                                       long64.substr(0, 60) + "_001", "ordered_on",
                                                       "shipped_at", "note", "paid"}));
  // Decimals shown with two (exact, with room for ten digits before the point), whole numbers, a
  // text, whole numbers, a text, dates without a time of day, date-times, a text over 255
  // characters and Booleans (shown as TRUE and FALSE, so text).
  EXPECT_EQ(Types(proposed),
            (std::vector<std::string>{"decimal(12,2)", "bigint", "varchar(255)", "bigint", "varchar(255)",
                                      "date", "datetime", "longtext", "varchar(255)"}));
  for (const auto& c : proposed) {
    std::string message;
    // Every proposed name passes the creator's own name check, so the dialog never proposes a name
    // that OK would refuse.
    creator.TableCreator->CheckFieldName(c.FieldName, message);
    EXPECT_EQ(message, "") << c.FieldName;
  }
  EXPECT_EQ(Types(asText), std::vector<std::string>(proposed.size(), "text"));
  EXPECT_EQ(Types(again), Types(proposed));
}

TEST_F(CreateTable, TheScriptMakesTheTableTheDialogDescribes) {
  dest_side::TDestSide side;
  if (!side.Connect())
    GTEST_SKIP() << "no test MariaDB: set TABULON_TEST_MYSQL_* (tools/mariadb-test-server.sh)";
  TUniConnection& c = side.Conn();
  // Names typed in the grids reach the server as names, whatever they hold.
  const std::string table = testdb::UniqueName("made`by");
  testdb::DropTables drop{c, {table}};
  // Covers a not-null auto-increment key, a default value, a plain not-null column and a nullable
  // date column, each of which must read back unchanged.
  std::vector<TCreateTableColumn> rows = {
      Column("id", "bigint", "", "1", "1", "1"),
      Column("name", "varchar(40)", "", "1"),
      Column("amount", "decimal(10,2)", "1.50"),
      Column("code", "varchar(20)", "", "1"),
      Column("odd`col", "date"),
  };
  std::vector<TCreateTableIndex> indexes = {Index("ux_code", "code", "UNIQUE"),
                                            Index("ix`odd", "name, odd`col", "NON_UNIQUE")};
  std::string sqlView;
  std::vector<std::string> scripts;
  // With no source the dialog opens empty; it is then filled and the SQL view read before OK runs.
  TTestForm::OnShow = [&](TTestForm& f) {
    EXPECT_TRUE(f.Columns.empty());
    EXPECT_EQ(f.TableName, "");
    f.TableName = table;
    f.Columns = rows;
    f.Indexes = indexes;
    f.ChangeView(true);
    sqlView = f.SqlText;
    EXPECT_TRUE(f.OkClick());
    scripts = f.Scripts;
  };
  TNewTableCreator creator;
  creator.Factory = &side.Factory;
  EXPECT_TRUE(creator.Execute());
  EXPECT_EQ(creator.TableName, table);
  ASSERT_EQ(scripts.size(), 1u);
  // OK produced one script, and it is the text the SQL view showed.
  EXPECT_EQ(scripts[0], sqlView) << "View SQL shows the script that OK runs";
  // Exactly one prompt, the success message.
  EXPECT_EQ(Prompter_.Texts(), std::vector<std::string>{"Table " + table + " created."});

  // The table as the server now describes it; each column attribute must match the row that was
  // typed.
  const auto read = side.Factory.GetDictionary()->GetTableInfo(c.Database(), table);
  EXPECT_EQ(read->Columns, Names(rows));
  for (const auto& r : rows) {
    SCOPED_TRACE(r.FieldName);
    EXPECT_EQ(read->Types.Values(r.FieldName), r.DataType);
    EXPECT_EQ(read->IsNotNull(r.FieldName), r.NotNull == "1");
    EXPECT_EQ(read->IsPrimaryKey(r.FieldName), r.PrimaryKey == "1");
    EXPECT_EQ(read->IsAutoIncrement(r.FieldName), r.AutoIncrement == "1");
    EXPECT_EQ(read->Defaults.Values(r.FieldName), r.Default);
  }
  EXPECT_EQ(read->IndexColumns.Values("ux_code"), "code");
  // The columns were typed as "name, odd`col" and read back joined by "," with no blank.
  EXPECT_EQ(read->IndexColumns.Values("ix`odd"), "name,odd`col");
  EXPECT_EQ(read->IndexTypes.Values("ux_code"), "UNIQUE");
  EXPECT_EQ(read->IndexTypes.Values("ix`odd"), "NON_UNIQUE");

  // The structure view of the table shows the rows the dialog had.
  TMysqlTableCreator viewCreator;
  TTestForm view;
  view.SetTableCreator(&viewCreator);
  // View-only mode: LoadTableInfo fills the grids from the server's description.
  view.SetViewOnly();
  view.LoadTableInfo(*read);
  EXPECT_EQ(view.TableName, table);
  ASSERT_EQ(view.Columns.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].FieldName);
    EXPECT_EQ(view.Columns[i].FieldName, rows[i].FieldName);
    EXPECT_EQ(view.Columns[i].DataType, rows[i].DataType);
    EXPECT_EQ(view.Columns[i].Default, rows[i].Default);
    EXPECT_EQ(view.Columns[i].NotNull, rows[i].NotNull);
    EXPECT_EQ(view.Columns[i].PrimaryKey, rows[i].PrimaryKey);
    EXPECT_EQ(view.Columns[i].AutoIncrement, rows[i].AutoIncrement);
  }
  ASSERT_EQ(view.Indexes.size(), 2u);
  for (const auto& index : view.Indexes)
    EXPECT_EQ(index.Columns, index.IndexName == "ix`odd" ? "name,odd`col" : "code") << index.IndexName;
  EXPECT_TRUE(view.OkClick()) << "OK only closes the view";
}

TEST_F(CreateTable, AnEditedScriptRunsAsWrittenAndStopsAtItsFirstError) {
  dest_side::TDestSide side;
  if (!side.Connect())
    GTEST_SKIP() << "no test MariaDB: set TABULON_TEST_MYSQL_* (tools/mariadb-test-server.sh)";
  TUniConnection& c = side.Conn();
  const std::string first = testdb::UniqueName("first"), after = testdb::UniqueName("after");
  testdb::DropTables drop{c, {first, after}};
  TMysqlTableCreator creator;
  // The creator runs statements on the test server through the factory's executor.
  creator.SetSqlExecutor(side.Factory.GetSqlExecutor());
  TTableCreateExecution run;
  run.TableCreator = &creator;
  // Three statements; the second is misspelled. The first is already on the server when the second
  // fails, and the third never runs.
  EXPECT_FALSE(run.ExecuteClick("create table `" + first + "` (a int);\r\ncreate tabel oops (b int);\r\n" +
                                "create table `" + after + "` (c int);"));
  // Exactly one prompt, an error carrying the server's own message.
  ASSERT_EQ(Prompter_.Asked.size(), 1u);
  EXPECT_EQ(Prompter_.Asked[0].Kind, TPromptKind::Error);
  EXPECT_NE(Prompter_.Asked[0].Text.find("You have an error in your SQL syntax"), std::string::npos)
      << Prompter_.Asked[0].Text;
  EXPECT_NE(run.ResultText, "created");
  EXPECT_TRUE(TableExists(c, first));
  EXPECT_FALSE(TableExists(c, after)) << "nothing runs after the failing statement";

  // A script of only blanks and line breaks is refused with a message and nothing runs.
  EXPECT_FALSE(run.ExecuteClick("  \r\n "));
  EXPECT_EQ(Prompter_.Asked.back().Text, "No SQL to execute.");
  // A single statement without a closing ";" still runs, and ResultText becomes "created".
  EXPECT_TRUE(run.ExecuteClick("create table `" + after + "` (c int)"));
  EXPECT_EQ(run.ResultText, "created");
  EXPECT_TRUE(TableExists(c, after));
}
