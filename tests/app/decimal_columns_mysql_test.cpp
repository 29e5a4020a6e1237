// Columns of numbers shown with fixed decimals: the table the program proposes for a sheet
// (the create-table dialog's proposal, created by its own script on the test MariaDB) gets
// exact decimals wide enough for them, and the built tabulon then imports the sheet into it on
// the command line. The workbooks are openpyxl's and LibreOffice's copies of it
// (tools/make-decimal-fixtures.sh); the expected rows come from openpyxl's reading.
#include "core/Prompter.h"
#include "database/CreateTableCommand.h"
#include "database/CreateTableForm.h"
#include "database/DBObjectFactory.h"
#include "database/StructDateFormatParser.h"
#include "session/IDateFormatParser.h"
#include "source/ExcelSourceOptions.h"
#include "spreadsheet/readers/SpreadFormats.h"
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace program_run;

// Answers every question with OK.
class TOkPrompter : public IPrompter {
public:
  std::vector<std::string> Texts;
  TPromptButton Ask(const TPromptRequest& request) override {
    Texts.push_back(request.Text);
    return TPromptButton::Ok;
  }
  bool InputText(const std::string&, const std::string&, std::string&, bool) override { return false; }
  bool ChoosePath(const TFileDialogRequest&, std::string&) override { return false; }
};

// The dialog as a user who keeps the proposal and names the table presses OK; the script runs
// as the "Execute SQL" window runs it.
class TOkForm : public TCreateTableForm {
public:
  static inline std::string Name;
  static inline std::vector<std::string> Types; // as proposed
  void ShowModal() override {
    Types.clear();
    for (const auto& C : Columns)
      Types.push_back(C.DataType);
    TableName = Name;
    OkClick();
  }
  std::string ShowExecuteForm(const std::string& Script) override {
    TTableCreateExecution Run;
    Run.TableCreator = TableCreator;
    Run.ResultText = "canceled";
    Run.ExecuteClick(Script);
    return Run.ResultText;
  }
};

class DecimalColumns : public TTableImportTest {
protected:
  DecimalColumns() : TTableImportTest("decimal-columns-", "dc") {}
  void SetUp() override {
    TTableImportTest::SetUp();
    if (IsSkipped()) return;
    RegisterAllSpreadFormats();
    SetDateFormatParserCreator([](const std::string& Kind) -> std::unique_ptr<IDateFormatParser> {
      return std::make_unique<TStructDateFormatParser>(NewKindDateFormatParser(Kind).release());
    });
    TCreateTableForm::SetMaker([] { return std::make_unique<TOkForm>(); });
    Factory.GetConnection()->SetServer(Conn->Server());
    Factory.GetConnection()->SetPort(Conn->Port());
    Factory.GetConnection()->SetUsername(Conn->Username());
    Factory.GetConnection()->SetPassword(Conn->Password());
    Factory.GetConnection()->SetDatabase(Conn->Database());
    Factory.GetConnection()->SpecificOptions = Conn->SpecificOptions;
    Factory.GetConnection()->Connect();
    Saved = DestDBObjectFactory;
    DestDBObjectFactory = &Factory;
  }
  void TearDown() override {
    if (!IsSkipped()) {
      DestDBObjectFactory = Saved;
      TCreateTableForm::SetMaker(nullptr);
      SetDateFormatParserCreator(nullptr);
    }
    TTableImportTest::TearDown();
  }

  // The table proposed for the sheet, made by the dialog's script under the name Table.
  bool CreateProposed(const std::string& File, const std::string& Sheet = "Amounts") {
    TExcelSourceOptions Source;
    Source.SetSourceFile(DataFile(File));
    Source.Sheet = Sheet;
    Source.Header = true;
    Source.EnsureObjects();
    Source.AfterLoad();
    Conn->ExecSQL("DROP TABLE IF EXISTS `" + Table + "`");
    TOkForm::Name = Table;
    TDestTableCreator Creator;
    Creator.Schema = Conn->Database();
    Creator.SetSourceOptions(&Source);
    return Creator.Execute();
  }

  TOkPrompter Prompter;
  TPrompterScope Scope{Prompter};
  TDBObjectFactory Factory{"MySQL"};
  TDBObjectFactory* Saved = nullptr;
};

Rows ExpectedRows() {
  std::ifstream In(DataFile("expected-decimals.csv"));
  std::string Line;
  std::getline(In, Line); // header
  Rows Out;
  while (std::getline(In, Line))
    if (!Line.empty()) Out.push_back(Line);
  return Out;
}

} // namespace

// Every reader's copy: 0.00, #,##0.00, 0.000, 0.00% and a currency format propose decimals with
// the format's decimals (a percentage's value two more), room for the largest sampled number
// a thousandfold and ten digits before the point at least; General, a whole-number format,
// mixed formats and optional decimals keep their proposal. The table then holds every value as
// the sheet shows it, exactly.
TEST_F(DecimalColumns, FixedDecimalsProposeExactDecimalsThatHoldTheShownValues) {
  const std::vector<std::string> Proposed = {
      "bigint",        "decimal(12,2)", "decimal(12,2)", "decimal(13,3)", "decimal(14,4)",
      "decimal(12,2)", "double",        "bigint",        "double",        "double"};
  const std::vector<std::string> Columns = {"id",    "amount", "total", "rate",  "share",
                                            "price", "plain",  "count", "mixed", "optional"};
  for (const char* File : {"decimals.xlsx", "decimals.xls", "decimals.ods"}) {
    SCOPED_TRACE(File);
    ASSERT_TRUE(CreateProposed(File));
    EXPECT_EQ(TOkForm::Types, Proposed);
    Rows Made = Query("select column_name, column_type from information_schema.columns where table_schema = "
                      "database() and table_name = '" +
                      Table + "' order by ordinal_position");
    std::string Fields;
    ASSERT_EQ(Made.size(), Columns.size());
    for (size_t I = 0; I < Made.size(); ++I) {
      const std::string Name = Made[I].substr(0, Made[I].find('|'));
      const std::string Type = Made[I].substr(Made[I].find('|') + 1);
      EXPECT_EQ(Name, Columns[I]);
      // The server's own spelling of the proposed types.
      EXPECT_EQ(Type, Proposed[I] == "bigint" ? "bigint(20)" : Proposed[I]) << Name;
      Fields += (I ? "|" : "") + Name + "*" + Type + "**";
    }
    EXPECT_EQ(Run(File, "Amounts", Fields), 0) << Log();
    std::string Select = "select ";
    for (size_t I = 0; I < Columns.size(); ++I)
      Select += (I ? ", `" : "`") + Columns[I] + "`";
    EXPECT_EQ(Query(Select + " from `" + Table + "` order by id"), ExpectedRows()) << Log();
  }
}

// A text file holds texts, whatever numbers its reading recognises: LibreOffice's export of the
// sheet as shown keeps the proposal of texts, without exact decimals ("1234.50" is a double,
// "1,234,567.89" a text).
TEST_F(DecimalColumns, ATextFileKeepsItsProposal) {
  ASSERT_TRUE(CreateProposed("decimals.csv", ""));
  EXPECT_EQ(TOkForm::Types,
            (std::vector<std::string>{"bigint", "double", "varchar(255)", "double", "varchar(255)",
                                      "varchar(255)", "double", "bigint", "double", "double"}));
}
