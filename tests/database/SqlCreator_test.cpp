// Statements of a load into MySQL and the literals of a SQL file: exact texts, parameter names,
// and values that must stay data whatever they contain.
#include "database/SqlCreator.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace {

// Builds a MySQL table struct db.t with the given columns and load type and connects it to a
// TSqlCreator. C is given S's address, so the Fixture must not be copied or moved while C is in
// use.
struct Fixture {
  TTableStruct S;
  TSqlCreator C;
  Fixture(std::vector<std::string> Names, const std::string& Load = "Append") {
    S.SetDBType("MySQL");
    S.SchemaName = "db";
    S.TableName = "t";
    S.LoadType = Load;
    S.FieldNames = std::move(Names);
    C.SetTableStruct(&S);
  }
  // One row of the load type's statement with the values as literals.
  std::string Row(const std::vector<std::string>& Values) {
    // The template comes from the current load type. Begin starts a row, Set fills a column by
    // index, and Render produces the statement with the values written in as literals.
    TSqlTemplate T = C.BuildSqlTemplate();
    T.Begin();
    for (size_t I = 0; I < Values.size(); ++I)
      T.Set(static_cast<int>(I), Values[I]);
    return T.Render();
  }
};

} // namespace

TEST(SqlCreator, StatementsOfEachLoadType) {
  Fixture F({"id", "name", "at"});
  F.S.DateFormats.AddLine("at=%Y-%m-%d");
  F.S.UpdateKey = "ID";
  // Parameters are named p_<column>_0. A column with a date format wraps its parameter in
  // str_to_date with that format.
  EXPECT_EQ(F.C.BuildSql(), "insert into `db`.`t` (`id`,`name`,`at`) \r\n"
                            "  values (:p_id_0,:p_name_0,str_to_date(:p_at_0,'%Y-%m-%d')) ");
  // Update sets every column except the key and matches the key in the where clause. The key "ID"
  // selects column id, so the key lookup ignores case.
  F.S.LoadType = "Update";
  EXPECT_EQ(F.C.BuildSql(), "update `db`.`t` set `name`=:p_name_0,`at`=str_to_date(:p_at_0,'%Y-%m-%d')\r\n"
                            "where `id`=:p_id_0 ");
  // UPSERT inserts every column and, on a duplicate key, updates all of them except the key.
  F.S.LoadType = "UPSERT";
  EXPECT_EQ(F.C.BuildSql(), "INSERT INTO `db`.`t` (`id`,`name`,`at`)\r\n"
                            "VALUES (:p_id_0,:p_name_0,str_to_date(:p_at_0,'%Y-%m-%d'))\r\n"
                            "ON DUPLICATE KEY UPDATE `name`=:p_name_0,`at`=str_to_date(:p_at_0,'%Y-%m-%d')");
  EXPECT_EQ(F.C.BuildTruncateSql(), "truncate table `db`.`t`");
  EXPECT_EQ(F.C.BuildDeleteSql(), "delete from `db`.`t`");
  F.S.LoadType = "Update";
  // A key that names no column makes BuildSql throw instead of producing an update without its
  // where clause.
  F.S.UpdateKey = "nothing";
  EXPECT_THROW(F.C.BuildSql(), Exception) << "an update without its key column would change every row";
}

TEST(SqlCreator, SameNamedColumnsGetDistinctParameters) {
  Fixture F({"x", "X", "x"});
  F.C.Prepare();
  // "X" clashes with p_x_0 and gets _001, so parameter names are compared without regard to case.
  // The third "x" clashes with both earlier names and gets a second _001.
  EXPECT_EQ(F.C.ParamNames, (std::vector<std::string>{"p_x_0", "p_X_0_001", "p_x_0_001_001"}));
}

TEST(SqlCreator, LiteralsOfASqlFile) {
  Fixture F({"id", "name", "amount", "at", "flag"});
  F.S.FieldTypes = {
      {"id", ftInteger}, {"name", ftString}, {"amount", ftFloat}, {"at", ftDateTime}, {"flag", ftBoolean}};
  F.S.DateFormats.AddLine("at=%Y-%m-%d");
  F.S.NullIfs.AddLine("name=NONE");
  const std::string Head = "insert into `db`.`t` (`id`,`name`,`amount`,`at`,`flag`) \r\n  values (";
  // Strings are quoted, with a backslash before each quote or backslash. "(1,234)" in a float
  // column becomes -1234. "null" gives SQL null but "NULL" stays a string, and the NullIf NONE
  // also matches "none". An empty text stays '' in a string column but becomes null in number,
  // date and boolean columns, and so do the zero date, "n/a" and "-". Zero bytes, CR, LF and 0x1a
  // become \0, \r, \n and \Z.
  struct Case {
    std::vector<std::string> Values;
    const char* Expected;
  } Cases[] = {
      {{"1", "it's", "(1,234)", "2020-01-02", "yes"},
       "1,'it\\'s',-1234,str_to_date('2020-01-02','%Y-%m-%d'),1) "},
      {{"2", "null", "", "0000-00-00 00:00:00.0", ""}, "2,null,null,null,null) "},
      {{"3", "NULL", "n/a", "-", "no"}, "3,'NULL',null,null,0) "},
      {{"4", "", "1.5e3", "2020-01-02", "true"}, "4,'',1.5e3,str_to_date('2020-01-02','%Y-%m-%d'),1) "},
      {{"5", "none", "-7", "2020-01-02", "n"}, "5,null,-7,str_to_date('2020-01-02','%Y-%m-%d'),0) "},
      {{"6", "a\\", "0", "2020-01-02", "y"}, "6,'a\\\\',0,str_to_date('2020-01-02','%Y-%m-%d'),1) "},
      {{"7", std::string("n\0\r\n\x1a", 5), "0", "2020-01-02", "y"},
       "7,'n\\0\\r\\n\\Z',0,str_to_date('2020-01-02','%Y-%m-%d'),1) "},
  };
  for (const auto& C : Cases) {
    // A fresh fixture for each case, because the creator keeps per-column state such as the number
    // notation fixed by the first value, as a later test shows.
    Fixture G({"id", "name", "amount", "at", "flag"});
    G.S.FieldTypes = F.S.FieldTypes;
    G.S.DateFormats.AddLine("at=%Y-%m-%d");
    G.S.NullIfs.AddLine("name=NONE");
    EXPECT_EQ(G.Row(C.Values), Head + C.Expected) << C.Values[0];
  }
}

TEST(SqlCreator, ValuesStayData) {
  Fixture F({"a", "b", "n", "d"});
  F.S.FieldTypes = {{"a", ftString}, {"b", ftString}, {"n", ftInteger}, {"d", ftDate}};
  F.S.DateFormats.AddLine("d=%d'%m'%Y");
  // The value ":p_b_0" for column a looks like b's placeholder but is written as the quoted text
  // ':p_b_0', and b still gets 'x'.
  const std::string Out = F.Row({":p_b_0", "x", "5", "01'02'2020"});
  EXPECT_EQ(Out, "insert into `db`.`t` (`a`,`b`,`n`,`d`) \r\n"
                 "  values (':p_b_0','x',5,str_to_date('01\\'02\\'2020','%d\\'%m\\'%Y')) ")
      << "another column's placeholder inside a value is not replaced; date format and value escaped";
  // Unquoted numbers must be numbers: anything else fails the row instead of becoming SQL.
  TSqlTemplate T = F.C.BuildSqlTemplate();
  T.Begin();
  // n is an integer column written without quotes, so each value must pass as a plain number
  // literal or Set throws.
  EXPECT_THROW(T.Set(2, "0); drop table victim; -- "), EConvertError);
  EXPECT_THROW(T.Set(2, "1 2"), EConvertError);
  EXPECT_THROW(T.Set(2, "1e5; --"), EConvertError);
  EXPECT_THROW(T.Set(2, "0x10"), EConvertError);
}

TEST(SqlCreator, NumberKindIsFixedByTheFirstValueOfAColumn) {
  Fixture F({"n"});
  F.S.NumberFields = {"n"};
  TSqlTemplate T = F.C.BuildSqlTemplate();
  T.Begin();
  // The first value, "1.234,5", fixes the column to nfNethedland, and it is written as 1234.5.
  T.Set(0, "1.234,5");
  EXPECT_NE(T.Render().find("values (1234.5) "), std::string::npos);
  EXPECT_EQ(F.C.NumberKinds[0], nfNethedland);
  // 12.5 in a decimal-comma column is not a thousands group: the row fails instead of storing 125.
  EXPECT_THROW(T.Set(0, "12.5"), EConvertError);
  // A rejected value leaves the notation unchanged, so "7,25" in the same row still converts, to
  // 7.25.
  T.Set(0, "7,25");
  EXPECT_NE(T.Render().find("values (7.25) "), std::string::npos);
}

TEST(SqlCreator, ClassifiesColumnsWithoutFieldTypes) {
  Fixture F({"a", "b", "c", "blob"});
  F.S.DateFormats.AddLine("a=%Y");
  F.S.NumberFields = {"b"};
  // Without FieldTypes, date columns come from DateFormats and numeric columns from NumberFields.
  F.C.ClassifyColumns();
  EXPECT_TRUE(F.C.DateColumns.count("a"));
  EXPECT_TRUE(F.C.NumericColumns.count("b"));
  // Once the source types are set, they decide which columns are numeric: c becomes numeric as
  // ftLargeint and b loses its NumberFields flag.
  F.C.SetNumericColumnsFromTypes({{"c", ftLargeint}, {"a", ftString}, {"", ftInteger}});
  F.C.ClassifyColumns();
  EXPECT_TRUE(F.C.NumericColumns.count("c"));
  EXPECT_FALSE(F.C.NumericColumns.count("b")) << "the types of the source win over the numeric flags";
  // In FieldTypes, ftBlob sets HasBlobColumn and ftMemo puts the column among the LOB columns.
  F.S.FieldTypes = {{"blob", ftBlob}, {"c", ftMemo}};
  F.C.ClassifyColumns();
  EXPECT_TRUE(F.C.HasBlobColumn);
  EXPECT_TRUE(F.C.LobColumns.count("c"));
}

// A cell's number or date reaches a column that takes it as the value, whatever text the cell
// shows; the NULLIF text is still read from that text. Whole-number columns get the nearest whole
// number (a number cell's and a number text's alike), and each column's rounded fractions are
// counted once, with where the first was.
TEST(SqlCreator, HeldValuesAndWholeNumberColumns) {
  Fixture F({"i", "u", "d", "s", "at"});
  F.S.FieldTypes = {{"i", ftInteger}, {"u", ftLargeint}, {"d", ftBCD}, {"s", ftString}, {"at", ftDate}};
  F.S.NullIfs.AddLine("d=n/a");
  TSqlTemplate T = F.C.BuildSqlTemplate();
  // Integer and BCD columns take a cell's number, string columns take nothing, and date columns
  // take a cell's date.
  EXPECT_EQ(F.C.CellValueUseAt(0, true), TCellValueUse::Numbers);
  EXPECT_EQ(F.C.CellValueUseAt(2, true), TCellValueUse::Numbers);
  EXPECT_EQ(F.C.CellValueUseAt(3, true), TCellValueUse::None);
  EXPECT_EQ(F.C.CellValueUseAt(4, true), TCellValueUse::Dates);
  // ftLargeint takes whole numbers only; ftBCD keeps fractions.
  EXPECT_TRUE(F.C.TakesWholeNumbersAt(1));
  EXPECT_FALSE(F.C.TakesWholeNumbersAt(2));
  int Row = 2;
  // RowWhere names the current row in the rounding report. It captures Row by reference, so
  // changing Row changes the reported place.
  F.C.RowWhere = [&Row] { return "Sheet1 Row " + std::to_string(Row); };
  const std::string Head = "insert into `db`.`t` (`i`,`u`,`d`,`s`,`at`) \r\n  values (";
  auto Number = [](double V) { return TCellValue{TCellValue::Number, V}; };

  T.Begin();
  // Row 2: i takes the held 1.5, rounded to 2. u rounds the text -0.4 to 0. d takes the held
  // 1234567 instead of its text "1,235". s quotes the text "1,235". at takes the held date.
  T.SetHeld(0, "1 1/2", Number(1.5));
  T.Set(1, "-0.4");
  T.SetHeld(2, "1,235", Number(1234567));
  T.Set(3, "1,235");
  T.SetHeld(4, "8-May-45", TCellValue{TCellValue::Moment, 16565});
  EXPECT_EQ(T.Render(), Head + "2,0,1234567,'1,235','1945-05-08') ");
  Row = 3;
  T.Begin();
  // Row 3: the held 2.5 rounds to 3. d's text "n/a" matches its NullIf, so d is null despite the
  // held 0.1, and the text "null" nulls at. Columns left unset keep their parameter names, such as
  // :p_s_0.
  T.SetHeld(0, "3", Number(2.5));
  T.SetHeld(1, "7", Number(7));
  T.SetHeld(2, "n/a", Number(0.1));
  T.SetHeld(4, "null", TCellValue{TCellValue::Moment, 16565});
  EXPECT_EQ(T.Render(), Head + "3,7,null,:p_s_0,null) ");
  T.Begin();
  // -0.4 rounds to 0. d keeps the held 2.675, not the shown 2.68. 1e20 is written out as whole
  // digits. That makes three rounded values for i (1.5, 2.5, -0.4) and one for u (-0.4), each
  // reported at its first row.
  T.SetHeld(0, "0", Number(-0.4));
  T.SetHeld(2, "2.68", Number(2.675));
  T.SetHeld(1, "1E+20", Number(1e20));
  EXPECT_EQ(T.Render(), Head + "0,100000000000000000000,2.675,:p_s_0,:p_at_0) ");
  EXPECT_EQ(
      F.C.TakeRoundingReport(),
      (std::vector<std::string>{
          "Warning: column i: 3 values rounded to whole numbers, first at Sheet1 Row 2: 1.5 stored as 2",
          "Warning: column u: 1 value rounded to whole numbers, first at Sheet1 Row 2: -0.4 stored as 0"}));
  EXPECT_TRUE(F.C.TakeRoundingReport().empty()) << "counted once";
}
