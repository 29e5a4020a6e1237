// Pictures of the windows for a person to look at: runs only when TABULON_SCREENSHOT_DIR names a
// folder (tools/screenshots.sh, under xvfb-run against the private MariaDB), never in CI.
#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "core/WebService.h"
#include "database/DBDictionary.h"
#include "database/TableCreator.h"
#include "session/BatchOptions.h"
#include "tests/ui/UiDbSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/AboutBoxDialog.h"
#include "ui/CreateTableDlg.h"
#include "ui/DBConvertFormManager.h"
#include "ui/DBInfoDlg.h"
#include "ui/DBObjectView.h"
#include "ui/DialogFactory.h"
#include "ui/ExceptionReportDlg.h"
#include "ui/FieldEditor.h"
#include "ui/FormManager.h"
#include "ui/LogViewerForm.h"
#include "ui/MainForm.h"
#include "ui/QtPrompter.h"
#include "ui/SelectSourceFileTypeDlg.h"
#include "ui/SessionSaveDlg.h"
#include "ui/SimpleBatchFileCreateDlg.h"
#include "ui/SqlForm.h"
#include "ui/StartTaskDlg.h"
#include "ui/TabRenameDlg.h"

#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using ui_test::OnModal;
using ui_test::WaitFor;

// Adds TPictures to the Qt fixture for Dir, Save and Shot, which write the images.
class Screenshots : public ui_test::QtTest, protected ui_test::TPictures {};

TEST_F(Screenshots, EveryWindow) {
  // Without a target folder the test is skipped before any server is needed.
  if (Dir.empty()) GTEST_SKIP() << "set TABULON_SCREENSHOT_DIR (tools/screenshots.sh)";
  NEED_MYSQL_UI();
  ui_test::TTargetSide side;
  TQtPrompterScope prompter;
  TMainForm form;
  form.AutoStart = false;
  form.show();
  form.actLogonExecute();
  // A table in the tree, selected, and a tab.
  QTreeWidgetItem* root = form.tvDB->topLevelItem(0);
  // Selects the first table only when the tree has a database with children. An empty tree leaves
  // nothing selected, and the table-struct picture below is then skipped.
  if (root && root->childCount() && root->child(0)->childCount())
    form.tvDB->setCurrentItem(root->child(0)->child(0));
  // A real SQL tab opened by the window's own command, with a query run, at the window's own
  // opening size.
  TSqlForm::Register();
  // Clears the SQL form maker at scope exit, including when an assertion ends the test early.
  struct TForget {
    ~TForget() { TDBConvertFormManager::SqlFormMaker() = nullptr; }
  } forget;
  form.actQuery->trigger();
  if (auto* sql = form.findChild<TSqlForm*>()) {
    sql->edtSql->setPlainText("select * from orders order by OrderId");
    sql->tbRun->click();
    // The query runs while events are processed; WaitFor waits until it ends so the picture shows
    // the result.
    WaitFor([&] { return !sql->Running(); });
  }
  Save(&form, "main-window");
  // Shot is given the dialog type, an image name, and the action that opens the dialog.
  Shot<TStartTaskDlg>("start-task", [&] { form.DialogFactory->ShowStartTaskDlg(); });
  Shot<TAboutBoxDialog>("about", [&] { form.DialogFactory->ShowAbout(); });
  Shot<TSelectSourceFileTypeDlg>("select-convert-type", [&] { form.act1To1Execute(); });
  Shot<TDBInfoDlg>("database-information", [&] { form.actDatabaseInfoExecute(); });
  Shot<TTabRenameDlg>("rename-tab", [&] { form.FormManager->Pager()->RenameTab(0); });
  Shot<TLogViewerForm>("log", [&] { form.actShowLogExecute(); });
  if (!form.DBObjectView->SelectedTableName().empty())
    Shot<TCreateTableDlg>("table-struct", [&] { form.DBObjectView->ViewStructItemClick(); });
  {
    // The columns of the sample sheet as the Set Target page proposes them, with an index.
    TMysqlTableCreator creator;
    // Built directly rather than from the tree, so its columns come from the fixed source list
    // below.
    TCreateTableDlg create(&form);
    create.SetTableCreator(&creator);
    create.LoadSchemas(*form.DBObjectView->Dictionary);
    create.SetTableName("Orders");
    create.SetSourceFields(TNameValueList{"OrderId=bigint", "Customer=varchar(255)", "OrderDate=datetime",
                                          "Quantity=bigint", "UnitPrice=double", "Paid=varchar(255)"});
    create.FillColumnsFromSource();
    // Marks the first column, OrderId, as not null and primary key; the flags are strings set to
    // "1".
    create.Columns[0].NotNull = create.Columns[0].PrimaryKey = "1";
    create.Indexes = {{"ix_customer", "customer,orderdate", "NON_UNIQUE"}};
    create.ShowContents();
    create.show();
    Save(&create, "create-table-columns");
    // The same dialog is saved in three views: columns, indexes and the generated SQL.
    create.pcTable->setCurrentWidget(create.tsIndexes);
    Save(&create, "create-table-indexes");
    create.ChangeView(true);
    Save(&create, "create-table-sql");
    // The generated SQL is copied into the execute window, which is hidden again after its
    // picture.
    create.ExecuteForm->edtSql->setPlainText(create.synSql->toPlainText());
    create.ExecuteForm->show();
    Save(create.ExecuteForm, "execute-sql");
    create.ExecuteForm->hide();
    create.hide();
  }
  // The scope above installed the Qt prompter, so this question is a real QMessageBox.
  Shot<QMessageBox>("question", [&] {
    TPromptRequest r;
    r.Kind = TPromptKind::Confirmation;
    // The angle brackets show that the message stays plain text.
    r.Text = "Drop table <orders>?";
    r.Buttons = {TPromptButton::Ok, TPromptButton::Cancel};
    Prompter().Ask(r);
  });
  {
    auto options = std::make_unique<TBatchOptions>();
    // The options are moved into the dialog, so options is empty after this line.
    TSimpleBatchFileCreateDlg batch(std::move(options), &form);
    batch.SetSessionFile(Path("orders import.xlf"));
    Shot<TSimpleBatchFileCreateDlg>("batch-file", [&] { batch.exec(); });
  }
  {
    TSessionSaveDlg save(&form);
    // Gives the session path, a filter in "text|pattern" form, the extension, and a two-line
    // description.
    save.Preset(Path("orders.xlf"), "1 To 1 Excel Load Session (*.xlf)|*.xlf", "xlf",
                "Excel: /data/orders.xlsx\r\nTable: orders");
    Shot<TSessionSaveDlg>("save-session", [&] { save.exec(); });
  }
}

TEST_F(Screenshots, SqlWindowAndFieldEditors) {
  if (Dir.empty()) GTEST_SKIP() << "set TABULON_SCREENSHOT_DIR (tools/screenshots.sh)";
  NEED_MYSQL_UI();
  ui_test::TTargetSide side;
  // Connects with the test logon's settings before the form gets its object factory.
  ui_test::TTestLogonForm().InitControls(side.Connection());
  side.Connection().Connect();
  TQtPrompterScope prompter;
  TSqlForm form;
  form.SetDBObjectFactory(side.Factory.get());
  form.resize(1000, 620);
  form.show();
  // The script starts with a DEFINE that the second insert refers to as &&who. Running it replaces
  // the table's rows with three.
  form.edtSql->setPlainText("DEFINE who=\"'Jones & Sons'\"\n"
                            "delete from orders;\n"
                            "insert into orders values (1, 'Miller', 120.50, '2024-01-15');\n"
                            "insert into orders values (2, &&who, 80.00, '2024-02-01');\n"
                            "insert into orders values (3, 'Smith', 310.25, null);\n");
  form.tbRun->click();
  WaitFor([&] { return !form.Running(); });
  Save(&form, "sql-window-info");
  form.edtSql->setPlainText("select * from orders order by OrderId");
  form.tbRun->click();
  WaitFor([&] { return !form.Running(); });
  Save(&form, "sql-window-result");
  // Row 1, column 1 is a text cell and row 0, column 3 is a date; each is opened in the field
  // editor.
  form.SqlGrid->setCurrentIndex(form.SqlGrid->model()->index(1, 1));
  Shot<TCommonFieldEditForm>("field-editor-text", [&] { form.mniEditCell->trigger(); });
  form.SqlGrid->setCurrentIndex(form.SqlGrid->model()->index(0, 3));
  Shot<TCommonFieldEditForm>("field-editor-date", [&] { form.mniEditCell->trigger(); });
  // Changed cells waiting for Post, then a post the server refuses.
  form.SqlGrid->model()->setData(form.SqlGrid->model()->index(0, 1), "Miller & Co");
  form.SqlGrid->model()->setData(form.SqlGrid->model()->index(2, 2), "315.75");
  Save(&form, "sql-window-changes");
  // A 50-character name is the value that makes the server refuse the post.
  form.SqlGrid->model()->setData(form.SqlGrid->model()->index(1, 1), QString(50, 'J'));
  form.actPost->trigger();
  WaitFor([&] { return !form.Running(); });
  Save(&form, "sql-window-post-refused");
  // Cancel drops the pending changes before the next statements run.
  form.actCancel->trigger();
  // The second statement names a missing table, so an error follows the first result.
  form.edtSql->setPlainText("select * from big_orders;\nselect * from no_such_table;");
  form.tbRun->click();
  WaitFor([&] { return !form.Running(); });
  Save(&form, "sql-window-error");
  // A grouped result has no key, so the grid shows it read-only.
  form.edtSql->setPlainText("select Customer, count(*) as Orders from orders group by Customer");
  form.tbRun->click();
  WaitFor([&] { return !form.Running(); });
  Save(&form, "sql-window-read-only");
}

TEST_F(Screenshots, ErrorReport) {
  if (Dir.empty()) GTEST_SKIP() << "set TABULON_SCREENSHOT_DIR (tools/screenshots.sh)";
  // Runs twice, once without a service address and once with one, so both forms of the dialog are
  // pictured.
  for (const bool service : {false, true}) {
    WriteAppSetting(WebServiceAddressKey, service ? "https://reports.example.com/svc/" : "");
    TExceptionReportDlg dlg;
    dlg.SetMessage("Convert Has Exception.\r\nIn GridDataConverter.Execute, vector::_M_range_check");
    dlg.SetScreenshotFile("");
    dlg.Prepare();
    dlg.show();
    // Waits until the window is visible before saving it.
    WaitFor([&] { return dlg.isVisible(); });
    Save(&dlg, service ? "error-report-service" : "error-report");
  }
}

} // namespace
