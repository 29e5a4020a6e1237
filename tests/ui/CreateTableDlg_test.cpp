// The create-table dialog driven through its widgets from the database tree, against the test
// MariaDB: a new table, the structure view, and the edited script of "Execute SQL".
#include "ui/CreateTableDlg.h"

#include "core/Prompter.h"
#include "platform/db/Query.h"
#include "tests/ui/UiDbSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DBObjectView.h"
#include "ui/MainForm.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using ui_test::OnModal;

// Looks only under the first top-level node, for a child named "Tables", and collects that child's
// children; gives an empty list when the tree has no root.
QStringList TreeTables(QTreeWidget* tree) {
  QStringList names;
  QTreeWidgetItem* root = tree->topLevelItem(0);
  for (int i = 0; root && i < root->childCount(); ++i)
    if (root->child(i)->text(0) == "Tables")
      for (int j = 0; j < root->child(i)->childCount(); ++j)
        names << root->child(i)->child(j)->text(0);
  return names;
}

// Types a text into a cell as the cell editor would leave it.
void Type(QTableWidget* grid, int row, int column, const QString& text) {
  // Making the cell current first matches a user's edit; the checks test later reads currentRow
  // after a refused OK.
  grid->setCurrentCell(row, column);
  grid->item(row, column)->setText(text);
}

// In these tests column 3 acts as Not Null, column 4 as Primary Key, and column 5 is checked for
// the auto-increment key, as the structure test reads back.
void Check(QTableWidget* grid, int row, int column, bool on) {
  grid->setCurrentCell(row, column);
  grid->item(row, column)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Plain messages (one OK button) are answered with OK; everything shown is kept.
class TMessagePrompter : public TScriptedPrompter {
public:
  // Only prompts whose buttons are exactly {Ok} are answered here and recorded; any other prompt
  // goes to the scripted base and its Answers.
  TPromptButton Ask(const TPromptRequest& request) override {
    if (request.Buttons == std::vector<TPromptButton>{TPromptButton::Ok}) {
      Asked.push_back(request);
      return TPromptButton::Ok;
    }
    return TScriptedPrompter::Ask(request);
  }
};

class CreateTableDlgDb : public ui_test::QtTest {
protected:
  void SetUp() override {
    QtTest::SetUp();
    // Without a configured database the fixture stops here and side_ stays null; TearDown checks
    // side_, and each test starts with NEED_MYSQL_UI before using it.
    if (!ui_test::MysqlConfigured()) return;
    side_ = std::make_unique<ui_test::TTargetSide>();
    TCreateTableDlg::Register();
    scope_ = std::make_unique<TPrompterScope>(prompter_);
  }
  void TearDown() override {
    // Drops every name handed out by Name, whether or not the table was made; errors are swallowed
    // so cleanup cannot change the test's result.
    if (side_ && side_->Factory->GetConnection()->Connected())
      for (const std::string& t : tables_)
        try {
          side_->Connection().ExecSQL("drop table if exists `" + t + "`");
        } catch (...) {
        }
    // The form goes before the prompter scope, so prompts raised while the form closes still reach
    // prompter_.
    form_.reset();
    scope_.reset();
    // Undoes the maker that Register installed, before the target side is released.
    TCreateTableForm::SetMaker(nullptr);
    side_.reset();
    QtTest::TearDown();
  }
  TMainForm& LoggedOnForm() {
    // With AutoStart off, logon happens only through the explicit actLogonExecute call below.
    form_ = std::make_unique<TMainForm>();
    form_->AutoStart = false;
    form_->show();
    form_->actLogonExecute();
    return *form_;
  }
  std::string Name(const std::string& stem) {
    // The pid and a counter keep names apart across concurrent runs and within one test, for
    // example made_1234_0, then first_1234_1.
    tables_.push_back(stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(tables_.size()));
    return tables_.back();
  }
  bool TableExists(const std::string& name) {
    TUniQuery q(&side_->Connection());
    q.SetSQL(
        "select count(*) from information_schema.tables where table_schema = database() and table_name = :n");
    q.ParamByName("n").SetAsString(name);
    q.Open();
    return q.Fields(0).AsString() == "1";
  }

  TMessagePrompter prompter_;
  std::unique_ptr<TPrompterScope> scope_;
  std::unique_ptr<ui_test::TTargetSide> side_;
  std::unique_ptr<TMainForm> form_;
  std::vector<std::string> tables_;
};

TEST_F(CreateTableDlgDb, TreeCreatesATableWithAUniqueIndexThatThenShowsInTheTree) {
  NEED_MYSQL_UI();
  TMainForm& form = LoggedOnForm();
  ASSERT_TRUE(form.DBObjectView->CreateTableItem->isVisible());
  const std::string table = Name("made");
  QString script, sqlView;
  bool checked = false;
  // The handler is registered before trigger() at the end opens the dialog; checked stays false if
  // the dialog never ran it.
  OnModal<TCreateTableDlg>([&](TCreateTableDlg* d) {
    EXPECT_EQ(d->windowTitle(), "Create Table");
    EXPECT_EQ(d->grdColumns->rowCount(), 0);
    EXPECT_EQ(d->cbbSchema->currentText().toStdString(), side_->Connection().Database());
    EXPECT_EQ(d->cbbFieldTypeMode->currentText(), "Auto Detect");
    d->edtTableName->setText(QString::fromStdString(table));
    d->btnInsertColumn->click();
    Type(d->grdColumns, 0, 0, "id");
    Type(d->grdColumns, 0, 1, "int");
    // For id, the same three check columns the structure test reads back for an auto-increment
    // primary key are checked.
    Check(d->grdColumns, 0, 3, true);
    Check(d->grdColumns, 0, 4, true);
    Check(d->grdColumns, 0, 5, true);
    d->btnInsertColumn->click();
    Type(d->grdColumns, 1, 0, "code");
    Type(d->grdColumns, 1, 1, "varchar(20)");
    d->pcTable->setCurrentWidget(d->tsIndexes);
    d->btnInsertIndex->click();
    Type(d->grdIndexes, 0, 0, "ux_code");
    Type(d->grdIndexes, 0, 1, "code");
    Type(d->grdIndexes, 0, 2, "UNIQUE");
    // The SQL view shows the script, and back to the form.
    d->cbbChangeView->setCurrentIndex(1);
    emit d->cbbChangeView->activated(1);
    EXPECT_TRUE(d->pnlSql->isVisible());
    EXPECT_FALSE(d->pnlDesign->isVisible());
    sqlView = d->synSql->toPlainText();
    d->cbbChangeView->setCurrentIndex(0);
    emit d->cbbChangeView->activated(0);
    EXPECT_TRUE(d->pnlDesign->isVisible());
    EXPECT_EQ(d->grdColumns->item(1, 0)->text(), "code") << "the grids keep what was typed";
    // Handles the execute window that OK opens below; BitBtn1 runs the script shown in edtSql.
    OnModal<TTableCreateExecuteForm>([&](TTableCreateExecuteForm* e) {
      script = e->edtSql->toPlainText();
      e->BitBtn1->click();
    });
    d->OKBtn->click();
    checked = true;
  });
  form.DBObjectView->CreateTableItem->trigger();
  ASSERT_TRUE(checked);
  // The script offered for running equals the SQL view, so both come from the same grid contents.
  EXPECT_EQ(script, sqlView);
  EXPECT_TRUE(script.contains("create unique index `ux_code`")) << script.toStdString();
  ASSERT_EQ(prompter_.Asked.size(), 1u);
  EXPECT_EQ(prompter_.Asked[0].Text, "Table " + table + " created.");
  EXPECT_TRUE(TableExists(table));
  EXPECT_TRUE(TreeTables(form.tvDB).contains(QString::fromStdString(table)));
  // Reads the table back through the dictionary, so the checks cover what the server made, not
  // what the dialog shows.
  const auto info = side_->Factory->GetDictionary()->GetTableInfo(side_->Connection().Database(), table);
  EXPECT_EQ(info->Columns, (std::vector<std::string>{"id", "code"}));
  EXPECT_TRUE(info->IsPrimaryKey("id"));
  EXPECT_TRUE(info->IsAutoIncrement("id"));
  EXPECT_EQ(info->IndexColumns.Values("ux_code"), "code");
  EXPECT_EQ(info->IndexTypes.Values("ux_code"), "UNIQUE");
}

TEST_F(CreateTableDlgDb, ChecksKeepTheDialogOpenAndCancelCreatesNothing) {
  NEED_MYSQL_UI();
  TMainForm& form = LoggedOnForm();
  const std::string table = Name("never");
  bool done = false;
  OnModal<TCreateTableDlg>([&](TCreateTableDlg* d) {
    d->edtTableName->setText(QString::fromStdString(table));
    d->btnInsertColumn->click();
    Type(d->grdColumns, 0, 0, "note");
    Type(d->grdColumns, 0, 1, "longtext");
    Check(d->grdColumns, 0, 3, true);
    Check(d->grdColumns, 0, 4, true);
    // A longtext primary key makes OK show the message checked at the end, and the dialog stays
    // open with row 0 current.
    d->OKBtn->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->grdColumns->currentRow(), 0);
    // Clearing Not Null clears Primary Key too; then OK is accepted, and the execute window's
    // Cancel keeps the dialog open with its contents.
    Check(d->grdColumns, 0, 3, false);
    EXPECT_TRUE(ui_test::WaitFor([&] { return d->grdColumns->item(0, 4)->checkState() == Qt::Unchecked; }));
    // BitBtn2 is the execute window's Cancel, which the comment above says keeps the dialog open.
    OnModal<TTableCreateExecuteForm>([&](TTableCreateExecuteForm* e) { e->BitBtn2->click(); });
    d->OKBtn->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->edtTableName->text().toStdString(), table);
    d->CancelBtn->click();
    done = true;
  });
  form.DBObjectView->CreateTableItem->trigger();
  ASSERT_TRUE(done);
  // Only the longtext message was shown, and since no script was run, no table exists.
  ASSERT_EQ(prompter_.Asked.size(), 1u);
  EXPECT_EQ(prompter_.Asked[0].Text, "can not set primary key to data type longtext");
  EXPECT_FALSE(TableExists(table));
}

TEST_F(CreateTableDlgDb, AnEditedScriptRunsAsWrittenAndAnErrorStopsIt) {
  NEED_MYSQL_UI();
  TMainForm& form = LoggedOnForm();
  const std::string dialogTable = Name("dialog"), first = Name("first"), after = Name("after"),
                    edited = Name("edited");
  bool done = false;
  OnModal<TCreateTableDlg>([&](TCreateTableDlg* d) {
    d->edtTableName->setText(QString::fromStdString(dialogTable));
    d->btnInsertColumn->click();
    Type(d->grdColumns, 0, 0, "a");
    Type(d->grdColumns, 0, 1, "int");
    OnModal<TTableCreateExecuteForm>([&](TTableCreateExecuteForm* e) {
      EXPECT_TRUE(e->edtSql->toPlainText().contains(QString::fromStdString(dialogTable)));
      // Three statements with the middle one misspelt: the first runs, the error stops the rest,
      // so after is never made; the markup is checked to appear as written in the message.
      e->edtSql->setPlainText(QString::fromStdString(
          "create table `" + first + "` (x int);\ncreate tabel <b>oops</b> (y int);\ncreate table `" + after +
          "` (z int);"));
      e->BitBtn1->click();
      EXPECT_TRUE(e->isVisible()) << "the window stays open for another try";
      EXPECT_TRUE(TableExists(first));
      EXPECT_FALSE(TableExists(after));
      e->edtSql->setPlainText(QString::fromStdString("create table `" + edited + "` (id int primary key)"));
      e->BitBtn1->click();
    });
    d->OKBtn->click();
    done = true;
  });
  form.DBObjectView->CreateTableItem->trigger();
  ASSERT_TRUE(done);
  ASSERT_EQ(prompter_.Asked.size(), 2u);
  EXPECT_EQ(prompter_.Asked[0].Kind, TPromptKind::Error);
  EXPECT_NE(prompter_.Asked[0].Text.find("You have an error in your SQL syntax"), std::string::npos)
      << prompter_.Asked[0].Text;
  EXPECT_NE(prompter_.Asked[0].Text.find("<b>oops</b>"), std::string::npos) << "shown as written";
  EXPECT_EQ(prompter_.Asked[1].Text, "Table " + dialogTable + " created.");
  EXPECT_TRUE(TableExists(edited));
  // The generated script was replaced before any run, so dialogTable is never made.
  EXPECT_FALSE(TableExists(dialogTable)) << "the edited script ran, not the generated one";
  EXPECT_TRUE(TreeTables(form.tvDB).contains(QString::fromStdString(edited)));
}

TEST_F(CreateTableDlgDb, ViewTableStructShowsTheColumnsReadOnly) {
  NEED_MYSQL_UI();
  const std::string table = Name("shown");
  side_->Factory->GetConnection(); // made by the logon below
  TMainForm& form = LoggedOnForm();
  // Made after logon with a column name containing a space and a default, so the dialog must show
  // names and defaults exactly as the server has them.
  side_->Connection().ExecSQL(
      "create table `" + table +
      "` (Id int auto_increment primary key, `Unit Price` decimal(10,2) not null default 1.50, "
      "Made date, unique key ux_made (Made))");
  // Refresh reloads the tree so the new table appears; the loop then selects it in whatever group
  // it lies, which enables View Structure.
  form.DBObjectView->RefreshItem->trigger();
  QTreeWidgetItem* root = form.tvDB->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  for (int i = 0; i < root->childCount(); ++i)
    for (int j = 0; j < root->child(i)->childCount(); ++j)
      if (root->child(i)->child(j)->text(0).toStdString() == table)
        form.tvDB->setCurrentItem(root->child(i)->child(j));
  ASSERT_TRUE(form.DBObjectView->ViewStructItem->isEnabled());
  bool shown = false;
  OnModal<TCreateTableDlg>([&](TCreateTableDlg* d) {
    shown = true;
    EXPECT_EQ(d->edtTableName->text().toStdString(), table);
    EXPECT_FALSE(d->edtTableName->isEnabled());
    EXPECT_FALSE(d->cbbFieldTypeMode->isEnabled());
    EXPECT_FALSE(d->CancelBtn->isVisible());
    EXPECT_FALSE(d->btnInsertColumn->isVisible());
    // The view is read-only: there are no edit triggers, and column 3 is not user-checkable in any
    // row.
    EXPECT_EQ(d->grdColumns->editTriggers(), QAbstractItemView::NoEditTriggers);
    QStringList names, types;
    for (int r = 0; r < d->grdColumns->rowCount(); ++r) {
      names << d->grdColumns->item(r, 0)->text();
      types << d->grdColumns->item(r, 1)->text();
      EXPECT_FALSE(d->grdColumns->item(r, 3)->flags() & Qt::ItemIsUserCheckable);
    }
    // As the server has them: letter case and blanks kept.
    EXPECT_EQ(names, (QStringList{"Id", "Unit Price", "Made"}));
    EXPECT_EQ(types, (QStringList{"int", "decimal(10,2)", "date"}));
    EXPECT_EQ(d->grdColumns->item(0, 4)->checkState(), Qt::Checked);
    EXPECT_EQ(d->grdColumns->item(0, 5)->checkState(), Qt::Checked);
    EXPECT_EQ(d->grdColumns->item(1, 3)->checkState(), Qt::Checked);
    // The default appears as the server's text "1.50".
    EXPECT_EQ(d->grdColumns->item(1, 2)->text(), "1.50");
    ASSERT_EQ(d->grdIndexes->rowCount(), 1);
    EXPECT_EQ(d->grdIndexes->item(0, 0)->text(), "ux_made");
    EXPECT_EQ(d->grdIndexes->item(0, 1)->text(), "Made");
    d->OKBtn->click();
  });
  form.DBObjectView->ViewStructItem->trigger();
  EXPECT_TRUE(shown);
  // Only viewing took place, so no prompt was shown.
  EXPECT_TRUE(prompter_.Asked.empty());
}

} // namespace
