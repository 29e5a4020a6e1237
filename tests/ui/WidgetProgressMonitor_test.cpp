/*
 * Checks that TWidgetProgressMonitor keeps a page's progress bar and three labels in step with its
 * counts, and that the progress outputers drive those same controls. The fixture builds all the
 * controls as children of one page widget, so resetting the page deletes them together. Each test
 * wires the controls first and then reports counts.
 */
#include "ui/WidgetProgressMonitor.h"

#include "session/ProgressOutputer.h"
#include "tests/ui/UiTestSupport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

namespace {

class WidgetProgressMonitor : public ui_test::QtTest {
protected:
  // The page's controls, made once the test's application exists.
  void SetUp() override {
    QtTest::SetUp();
    page = std::make_unique<QWidget>();
    bar = new QProgressBar(page.get());
    info = new QLabel(page.get());
    status = new QLabel(page.get());
    percent = new QLabel(page.get());
  }
  void TearDown() override {
    // Deleting the page and its controls before the base tear-down destroys them while the test's
    // application still exists.
    page.reset();
    QtTest::TearDown();
  }
  std::unique_ptr<QWidget> page;
  QProgressBar* bar = nullptr;
  QLabel* info = nullptr;
  QLabel* status = nullptr;
  QLabel* percent = nullptr;
};

TEST_F(WidgetProgressMonitor, CountsMoveTheBarAndLabelsAtTheirStep) {
  TWidgetProgressMonitor m;
  m.SetControls(bar, info, status, percent);
  EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(Qt::blue));
  m.SetTotal(250);
  m.SetStep(10);
  // 20 is a multiple of the step 10, so the controls update: 20 of 250 is 8 %.
  m.ReportProgress(20);
  EXPECT_EQ(bar->maximum(), 250);
  EXPECT_EQ(bar->value(), 20);
  EXPECT_EQ(percent->text(), "8 %");
  EXPECT_TRUE(info->text().startsWith("20 records / 250 records    Elapsed: ")) << info->text().toStdString();
  m.ReportProgress(25); // not a multiple of the step
  EXPECT_EQ(bar->value(), 20);
  // Unknown total: the count stands for the total and the bar follows it.
  m.SetTotal(-1);
  m.ReportProgress(30);
  // With the total unknown, the bar's maximum is one past the count, 30 + 1 = 31.
  EXPECT_EQ(bar->maximum(), 31);
  EXPECT_TRUE(info->text().startsWith("30 records / > 30 records")) << info->text().toStdString();
  m.SetStatusText("Error, please see log.    <b>x</b>");
  // Markup in a status stays literal text, and the whole text is also the tool tip.
  EXPECT_EQ(status->textFormat(), Qt::PlainText);
  EXPECT_EQ(status->toolTip(), "Error, please see log.    <b>x</b>");
  m.Reset();
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(info->text(), "");
  EXPECT_EQ(status->text(), "");
}

TEST_F(WidgetProgressMonitor, OutputersDriveThePageControls) {
  auto* memo = new QPlainTextEdit(page.get());
  TProgressConvertOutputer convert;
  SetOutputerControls(convert, bar, info, status, percent, memo);
  // The angle brackets come back unchanged, so the memo takes the message as plain text.
  convert.WriteMessage("first <line>");
  EXPECT_EQ(memo->toPlainText(), "first <line>");
  convert.Refresh();
  EXPECT_EQ(memo->toPlainText(), "");

  TProgressBatchOutputer batch;
  SetOutputerControls(batch, bar, info, status, percent, "files");
  batch.StartBatch(nullptr);
  batch.SetTotalItems(3);
  batch.BeginItem("a.xlsx");
  batch.SetTargetItem("t");
  batch.SetItemStatus("Failed");
  EXPECT_EQ(bar->value(), 0) << "a failed item does not advance the bar";
  batch.BeginItem("b.xlsx");
  batch.SetTargetItem("t");
  batch.SetItemStatus("Partly");
  // The item marked "Partly" counts and the failed one does not, so the bar shows 1; the labels
  // use the unit "files" handed to SetOutputerControls.
  EXPECT_EQ(bar->value(), 1);
  EXPECT_TRUE(info->text().startsWith("1 files / 3 files")) << info->text().toStdString();
}

} // namespace
