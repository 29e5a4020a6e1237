// The Map Items page and the Map Fields dialog over a session whose source and target are both
// sets: a folder of workbooks, each to a table of the test MariaDB. No session kind of the
// program makes such a session, so the test supplies the two sides of the map (tables as
// targets, maps kept per source item) and drives the page and the dialog through their widgets.
#include "core/Prompter.h"
#include "database/StructDateFormatParser.h"
#include "database/TableDestOptions.h"
#include "platform/db/Query.h"
#include "session/DestSetChoiceOptions.h"
#include "session/IDateFormatParser.h"
#include "source/MysqlDateFormatParser.h"
#include "tests/database/dest_side.h"
#include "tests/ui/PageTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/FieldsMapper.h"
#include "ui/ItemMapDlg.h"
#include "ui/MapFieldsDlg.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// The source items are the set's files; a file goes by default to the table named like it.
class TFolderSide : public TSourceItemMapSide {
public:
  // Stays null until SetSourceSetOptions is given options of that type; GetSourceOptions,
  // GetItemList, SelectItem and GetDefaultDestName all dereference it, so that call must come
  // first.
  TNItemSourceSetOptions* Set = nullptr;
  std::vector<std::string> ChosenItems;
  bool AllItems = true;

  // The test keeps nothing on disk, so saving and loading this side do nothing.
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  void SetSourceSetOptions(TSourceSetOptions* value) override {
    Set = dynamic_cast<TNItemSourceSetOptions*>(value);
  }
  TSourceOptions& GetSourceOptions() override { return *Set->SourceOptions; }
  std::vector<std::string> GetItemList() override { return Set->GetItemList(); }
  void SelectItem(int index) override { Set->SelectItem(index); }
  // The set's own rule gives the name: TableA's workbook defaults to TableA. fresh.xlsx matches no
  // table, so the page shows To Be Created for it.
  std::string GetDefaultDestName(const std::string& item) override { return Set->GetDestItemName(item); }
  // Only records what the page hands back; item selection itself goes through SelectItem.
  void SetItemList(const std::vector<std::string>& names) override { ChosenItems = names; }
  void SetAllItems(bool value) override { AllItems = value; }
};

// The targets are the tables of the test database whose names start with Prefix.
class TTablesSide : public TDestItemMapSide {
public:
  // Static because the factory builds this side with no arguments; SetUp stores the per-test
  // unique prefix here so GetItemList sees only this test's tables.
  static inline std::string Prefix;
  TNItemDestSetOptions* Set = nullptr;
  // Column-map text per source item name, for example "<TableB>.xlsx". operator[] turns a missing
  // item into an empty text, which the tests read as no map.
  std::map<std::string, std::string> Fields;
  // Target names by origin index; GetDestName's operator[] returns "" for an origin never set and
  // inserts it.
  std::map<int, std::string> Names;

  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  // Any two sides count as equal.
  bool IsEqual(const TDestItemMapSide&) const override { return true; }
  void SetDestSetOptions(TDestSetOptions* value) override {
    Set = dynamic_cast<TNItemDestSetOptions*>(value);
  }
  std::string GetDestName(int origin) override { return Names[origin]; }
  // Lowercases byte by byte, for example "OrderId" to "orderid". The cast to unsigned char keeps
  // std::tolower defined for bytes above 127.
  std::string NormalizeName(const std::string& name) override {
    std::string lower = name;
    for (char& c : lower)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
  }
  void SetDestName(int origin, const std::string& name) override { Names[origin] = name; }
  TDestOptions& GetDestOptions() override { return *Set->DestOptions; }
  // Lists the current database's tables whose names start with Prefix, sorted by name. That order
  // is why the page's pick list has TableA before TableB.
  std::vector<std::string> GetItemList() override {
    TUniQuery q(DestDBObjectFactory->GetConnection());
    q.SetSQL(
        "select table_name from information_schema.tables where table_schema = database() and table_name "
        "like '" +
        Prefix + "%' order by table_name");
    q.Open();
    std::vector<std::string> names;
    // Reads the first column of each row until Eof.
    for (; !q.Eof(); q.Next())
      names.push_back(q.Fields(0).AsString());
    return names;
  }
  void SelectItem(const std::string& name) override { Set->SelectItem(name); }
  std::string GetFieldsText(const std::string& item) override { return Fields[item]; }
  void SetFieldsText(const std::string& item, const std::string& text) override { Fields[item] = text; }
};

class TTableChoice : public TDestSetChoiceOptions {
public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool IsEqual(const TDataConvertModel&) const override { return true; }
  // The reference dynamic_cast throws std::bad_cast unless dest is table options; the chosen item
  // becomes the destination table's name.
  void SelectItem(TDestOptions& dest, const std::string& item) override {
    dynamic_cast<TTableDestOptions&>(dest).TableOptions->DestTable = item;
  }
  std::string GetItemsText() override { return "tables"; }
};

// Overrides only the set choice and the two map sides; a session built through it gets the test's
// sides, and everything else comes from the base factory.
class TSetToSetFactory : public TRowvaneSessionObjectFactory {
public:
  // Ignores its argument and always gives a table choice.
  std::unique_ptr<TDestSetChoiceOptions> NewDestSetChoiceOptions(const std::string&) override {
    return std::make_unique<TTableChoice>();
  }
  std::unique_ptr<TSourceItemMapSide> NewSourceItemMapSide() override {
    return std::make_unique<TFolderSide>();
  }
  std::unique_ptr<TDestItemMapSide> NewDestItemMapSide() override { return std::make_unique<TTablesSide>(); }
};

class ItemMapPage : public ui_test::WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Skips every test of the fixture when the test MariaDB cannot be reached.
    if (!Db.Connect())
      GTEST_SKIP() << "no test MariaDB: set TABULON_TEST_MYSQL_* (tools/mariadb-test-server.sh)";
    TTablesSide::Prefix = testdb::UniqueName("imap");
    TableA = TTablesSide::Prefix + "_a";
    TableB = TTablesSide::Prefix + "_b";
    // The drop guards are made before the tables exist, so TearDown's reset of them runs for both
    // tables.
    DropA = std::make_unique<testdb::DropTable>(Db.Conn(), TableA);
    DropB = std::make_unique<testdb::DropTable>(Db.Conn(), TableB);
    // TableA repeats the sheet's six column names. TableB shares only OrderId and Customer with
    // the sheet, in lowercase, plus a note column, so its default map pairs two columns and leaves
    // the rest out.
    Db.Conn().ExecSQL(
        "CREATE TABLE `" + TableA +
        "` (OrderId INT, Customer VARCHAR(50), OrderDate DATE, Quantity INT, UnitPrice DECIMAL(10,2), "
        "Paid BOOLEAN)");
    Db.Conn().ExecSQL("CREATE TABLE `" + TableB + "` (orderid INT, customer VARCHAR(50), note VARCHAR(20))");
    // One workbook per table, and one for a table that does not exist yet.
    const std::string book = std::string(TABULON_TEST_DATA_DIR) + "/../../samples/sample.xlsx";
    fs::create_directories(root_ / "items");
    // Three copies of one sample workbook, named after TableA, TableB and a table that does not
    // exist.
    for (const std::string& name : {TableA, TableB, std::string("fresh")})
      fs::copy_file(book, root_ / "items" / (name + ".xlsx"));

    // The destination's date formats, as the application installs them.
    SetDateFormatParserCreator([](const std::string&) -> std::unique_ptr<IDateFormatParser> {
      // The creator ignores the name it is given and always builds the MySQL date format parser.
      return std::make_unique<TStructDateFormatParser>(new TMysqlDateFormatParser());
    });
    Factory = NewSessionObjectFactory<TSetToSetFactory>();
    // The session is built through the test factory, so its map sides are TFolderSide and
    // TTablesSide.
    Session = Factory->NewSessionByType(TConvertTypeOptions::CreateFromConvertType("ExcelSetToTableSet"));
    auto& set = dynamic_cast<TNItemSourceSetOptions&>(*Session->SourceSetOptions);
    auto& choice = dynamic_cast<TFolderChoiceOptions&>(*set.ChoiceOptions);
    choice.DataFolder = (root_ / "items").string();
    choice.Filter = "*.xlsx";
    // AfterLoad runs after DataFolder and Filter are set, so it works from the folder of three
    // workbooks.
    choice.AfterLoad();
    auto& source = dynamic_cast<TExcelSourceOptions&>(*set.SourceOptions);
    // With Header set, the sheet's first row gives the source column names: OrderId, Customer,
    // OrderDate, Quantity, UnitPrice and Paid.
    source.Sheet = "Orders";
    source.Header = true;
    Page = std::make_unique<TItemMapDlg>();
    Page->Session = Session.get();
    // Each Next that passes the page's checks bumps Nexts; tests compare it to see whether Next
    // was refused.
    Page->OnNext = [this](TWizardDlg*) { ++Nexts; };
  }
  // The page is reset before the session because it holds a raw pointer into it; the tables go
  // last, just before the base teardown.
  void TearDown() override {
    Page.reset();
    Session.reset();
    SetDateFormatParserCreator(nullptr);
    DropA.reset();
    DropB.reset();
    WindowTest::TearDown();
  }
  // Searches by source item rather than assuming an order. A missing item records a failure and
  // falls back to row 0 so the test can go on.
  int Row(const std::string& item) {
    for (int r = 0; r < Page->grdItems->rowCount(); ++r)
      if (Page->SourceItem(r) == item) return r;
    ADD_FAILURE() << "no row for " << item;
    return 0;
  }
  void Choose(int row, const std::string& dest) {
    ui_test::Pick(*Page->grdItems, row, TItemMapDlg::colDestItem, dest);
  }
  QPushButton* FieldsButton(int row) { return Page->FieldsButton(row); }
  TTablesSide& DestSide() { return dynamic_cast<TTablesSide&>(*Page->DestSide); }

  ui_test::TFamilySide Family;
  dest_side::TDestSide Db;
  std::unique_ptr<testdb::DropTable> DropA, DropB;
  std::string TableA, TableB;
  std::unique_ptr<TSetToSetFactory> Factory;
  std::unique_ptr<TConvertSession> Session;
  std::unique_ptr<TItemMapDlg> Page;
  int Nexts = 0;
};

TEST_F(ItemMapPage, ItemsGoToTheirTablesOrToBeCreated) {
  Page->Enter(TPageEntry::For(*Session));
  Page->show();
  // One row per workbook in the folder.
  ASSERT_EQ(Page->grdItems->rowCount(), 3);
  const int a = Row(TableA + ".xlsx"), b = Row(TableB + ".xlsx"), fresh = Row("fresh.xlsx");
  EXPECT_EQ(Page->DestItem(a), TableA);
  EXPECT_EQ(Page->DestItem(b), TableB);
  EXPECT_EQ(Page->DestItem(fresh), "To Be Created");
  // The pick list is the prefixed tables in name order, then To Be Created.
  EXPECT_EQ(Page->grdItems->PickList(TItemMapDlg::colDestItem),
            (QStringList{QString::fromStdString(TableA), QString::fromStdString(TableB), "To Be Created"}));
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(Page->grdItems->Cell(r, TItemMapDlg::colInclude), "1");
    EXPECT_EQ(FieldsButton(r)->text(), "Click To Config");
  }
  // A table's own columns by name (letter case ignored); the rest are left out.
  EXPECT_EQ(DestSide().Fields[TableB + ".xlsx"], "-1*OrderId*orderid**0|-1*Customer*customer**0|0*OrderDate**"
                                                 "*0|0*Quantity***0|0*UnitPrice***0|0*Paid***0");
  // The TableB text above has one '|'-separated entry per sheet column, in sheet order: -1 marks
  // an included column, followed by its table column, and unmatched columns get 0 and an empty
  // target.
  EXPECT_EQ(DestSide().Fields["fresh.xlsx"], "") << "no map for a table to be created";

  TScriptedPrompter prompter;
  // One answer for each prompt this test expects before the next assignment of Answers.
  prompter.Answers = {TPromptButton::Ok, TPromptButton::Ok};
  TPrompterScope scope(prompter);
  // For an item going to a table to be created, the Fields button prompts instead of opening Map
  // Fields.
  FieldsButton(fresh)->click();
  ASSERT_EQ(prompter.Asked.size(), 1u);
  EXPECT_EQ(prompter.Asked[0].Text, "Please enter existing Destination Item");

  // Two items into one table are refused; two to be created are not.
  Choose(a, TableB);
  // Rows are numbered from 1, and the later row is named as the duplicate. With a at row 0 and b
  // at row 1 the text reads "#2 ... #1"; max and min keep it right whatever the rows' order.
  Page->btnNext->click();
  ASSERT_EQ(prompter.Asked.size(), 2u);
  EXPECT_EQ(prompter.Asked[1].Text, "Destination item #" + std::to_string(std::max(a, b) + 1) +
                                        " should not same as Destination item #" +
                                        std::to_string(std::min(a, b) + 1) + " please change it.");
  EXPECT_EQ(Nexts, 0);
  Choose(a, "To Be Created");
  EXPECT_EQ(DestSide().Fields[TableA + ".xlsx"], "") << "choosing To Be Created drops the map";
  // Two items going to To Be Created pass, so Next goes through with no new prompt.
  Page->btnNext->click();
  EXPECT_EQ(Nexts, 1);
  EXPECT_EQ(prompter.Asked.size(), 2u);

  // Excluded items stay in the map, marked.
  Page->btnSelectNone->click();
  Page->grdItems->item(b, TItemMapDlg::colInclude)->setCheckState(Qt::Checked);
  Page->btnNext->click();
  EXPECT_EQ(Nexts, 2);
  // Items are read by grid row, so the map keeps the page's row order.
  const auto& items = dynamic_cast<TNToNItemMapOptions&>(*Session->ItemMapOptions).Items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_FALSE(items[a].Include);
  EXPECT_EQ(items[a].DestItem, "To Be Created");
  EXPECT_TRUE(items[b].Include);
  EXPECT_EQ(items[b].SourceItem, TableB + ".xlsx");
  EXPECT_EQ(items[b].DestItem, TableB);
  // The count covers only included items: b alone.
  EXPECT_EQ(Session->ItemMapOptions->GetItemCount(), 1);
}

// The wizard hands the page the session's map it edits; the page neither shows nor fills another
// session than its entry's.
TEST_F(ItemMapPage, ThePageShowsAndFillsTheSessionOfItsEntry) {
  auto other = Factory->NewSessionByType(TConvertTypeOptions::CreateFromConvertType("ExcelSetToTableSet"));
  // A second session is set on the page directly; Enter's session still wins, and the other map
  // stays empty.
  Page->Session = other.get();
  Page->Enter(TPageEntry::For(*Session));
  ASSERT_EQ(Page->grdItems->rowCount(), 3);
  Page->btnNext->click();
  EXPECT_EQ(Nexts, 1);
  EXPECT_EQ(dynamic_cast<TNToNItemMapOptions&>(*Session->ItemMapOptions).Items.size(), 3u);
  EXPECT_TRUE(dynamic_cast<TNToNItemMapOptions&>(*other->ItemMapOptions).Items.empty());
}

TEST_F(ItemMapPage, NoItemIsRefused) {
  Page->Enter(TPageEntry::For(*Session));
  TScriptedPrompter prompter;
  prompter.Answers = {TPromptButton::Ok};
  TPrompterScope scope(prompter);
  // With every item unchecked, Next prompts and OnNext is not called.
  Page->btnSelectNone->click();
  Page->btnNext->click();
  ASSERT_EQ(prompter.Asked.size(), 1u);
  EXPECT_EQ(prompter.Asked[0].Text, "please select map items");
  EXPECT_EQ(Nexts, 0);
}

TEST_F(ItemMapPage, MapFieldsEditsOneItemsColumnMap) {
  Page->Enter(TPageEntry::For(*Session));
  Page->show();
  const int b = Row(TableB + ".xlsx");
  TScriptedPrompter prompter;
  prompter.Answers = {TPromptButton::Ok};
  TPrompterScope scope(prompter);
  std::vector<std::string> shown;
  // The handler is registered before the click that opens the dialog; shown is read after the
  // click returns, once the dialog has closed.
  ui_test::OnModal<TMapFieldsDlg>([&](TMapFieldsDlg* d) {
    TMapGrid* g = d->grdFieldMap;
    EXPECT_EQ(d->windowTitle(), "Map Fields");
    for (int r = 0; r < g->rowCount(); ++r)
      shown.push_back(g->Cell(r, TMapFieldsDlg::colInclude) + " " +
                      g->Cell(r, TMapFieldsDlg::colSourceField) + " " +
                      g->Cell(r, TMapFieldsDlg::colDestField));
    // NullIf and IsNumeric are hidden for this session.
    EXPECT_TRUE(g->isColumnHidden(TMapFieldsDlg::colNullIf));
    EXPECT_TRUE(g->isColumnHidden(TMapFieldsDlg::colIsNumeric));
    // Customer out, Paid into note; first into orderid, which is refused as a duplicate.
    g->item(1, TMapFieldsDlg::colInclude)->setCheckState(Qt::Unchecked);
    // Row 5 is Paid. Pointing it at orderid, already used by row 0, makes OK prompt "#6 ... #1"
    // and leave the dialog open on row 5.
    g->item(5, TMapFieldsDlg::colInclude)->setCheckState(Qt::Checked);
    ui_test::Pick(*g, 5, TMapFieldsDlg::colDestField, "orderid");
    d->OKBtn->click();
    EXPECT_TRUE(d->isVisible()) << "a duplicate keeps the dialog open";
    EXPECT_EQ(g->currentRow(), 5);
    // Moved to note, the map has no duplicate, so OK closes the dialog and stores the text checked
    // below.
    ui_test::Pick(*g, 5, TMapFieldsDlg::colDestField, "note");
    d->OKBtn->click();
  });
  FieldsButton(b)->click();
  EXPECT_EQ(shown, (std::vector<std::string>{"1 OrderId orderid", "1 Customer customer", "0 OrderDate ",
                                             "0 Quantity ", "0 UnitPrice ", "0 Paid "}));
  ASSERT_EQ(prompter.Asked.size(), 1u);
  EXPECT_EQ(prompter.Asked[0].Text,
            "Destination field #6 should not same as Destination field #1 please change it.");
  EXPECT_EQ(DestSide().Fields[TableB + ".xlsx"], "-1*OrderId*orderid**0|0*Customer*customer**0|0*OrderDate***"
                                                 "0|0*Quantity***0|0*UnitPrice***0|-1*Paid*note**0");

  // Cancel keeps the map; Select None then OK is refused.
  ui_test::OnModal<TMapFieldsDlg>([](TMapFieldsDlg* d) {
    // Select All followed by Cancel must leave the stored text as it was.
    d->btnSelectAll->click();
    d->CancelBtn->click();
  });
  FieldsButton(b)->click();
  EXPECT_EQ(DestSide().Fields[TableB + ".xlsx"], "-1*OrderId*orderid**0|0*Customer*customer**0|0*OrderDate***"
                                                 "0|0*Quantity***0|0*UnitPrice***0|-1*Paid*note**0");
  // The earlier answer was used up, so the refused OK below needs a fresh one.
  prompter.Answers = {TPromptButton::Ok};
  ui_test::OnModal<TMapFieldsDlg>([](TMapFieldsDlg* d) {
    d->btnSelectNone->click();
    d->OKBtn->click();
    // Cancel is needed to close the dialog after the refused OK.
    d->CancelBtn->click();
  });
  FieldsButton(b)->click();
  ASSERT_EQ(prompter.Asked.size(), 2u);
  EXPECT_EQ(prompter.Asked[1].Text, "please select fields.");

  // The page's check reads the stored map.
  DestSide().Fields[TableB + ".xlsx"] = "0*OrderId*orderid**0";
  // Next checks the stored text directly: an entry with no included field is refused, and the
  // message names the 1-based row, the item and its table.
  prompter.Answers = {TPromptButton::Ok};
  Page->btnNext->click();
  ASSERT_EQ(prompter.Asked.size(), 3u);
  EXPECT_EQ(prompter.Asked[2].Text,
            "please select fields at " + std::to_string(b + 1) + " - " + TableB + ".xlsx - " + TableB);
}

} // namespace

namespace {

// Pictures of the page and the dialog for tools/screenshots.sh (skipped otherwise).
class ScreenshotsItemMap : public ItemMapPage {};

TEST_F(ScreenshotsItemMap, PageAndMapFields) {
  const std::string dir = test_env::Env("TABULON_SCREENSHOT_DIR");
  // Runs only when a screenshot folder is given.
  if (dir.empty()) GTEST_SKIP() << "set TABULON_SCREENSHOT_DIR (tools/screenshots.sh)";
  // Six step names, with index 3 (Map Items) as the current step, counting from 0.
  Page->SetStep(
      {"Open Source Set", "Config Source", "Set Target Set", "Map Items", "Summary", "Convert Data"}, 3);
  Page->Enter(TPageEntry::For(*Session));
  Page->show();
  // Lets pending layout and paint finish so the grab shows the filled page.
  QApplication::processEvents();
  EXPECT_TRUE(Page->grab().save(QString::fromStdString(dir + "/wizard-item-map.png")));
  ui_test::OnModal<TMapFieldsDlg>([&](TMapFieldsDlg* d) {
    QApplication::processEvents();
    EXPECT_TRUE(d->grab().save(QString::fromStdString(dir + "/map-fields.png")));
    d->CancelBtn->click();
  });
  // Opening TableA's Map Fields runs the handler above, which saves the picture and cancels.
  FieldsButton(Row(TableA + ".xlsx"))->click();
}

} // namespace
