/*
 * Tests the log viewer against a real run.log in the test's folder. Append and Rewrite write raw
 * bytes to that file, and each test opens the viewer on it and checks the memo text. The memo must
 * show only complete lines, without carriage returns or the last newline. It must start over when
 * the file is rewritten, and it must load only the tail of a large file.
 */
#include "ui/LogViewerForm.h"

#include "tests/ui/UiTestSupport.h"

#include <QPlainTextEdit>
#include <fstream>

namespace {

class LogViewerForm : public ui_test::QtTest {
protected:
  // Appending in binary mode puts the bytes right after what is there, with no newline
  // translation, so a test can write half a line and finish it later.
  void Append(const std::string& text) {
    std::ofstream out(Path("run.log"), std::ios::app | std::ios::binary);
    out << text;
  }
  // Truncating makes the file shorter than what the viewer has read, which is the case it must
  // notice and read again from offset zero.
  void Rewrite(const std::string& text) {
    std::ofstream out(Path("run.log"), std::ios::trunc | std::ios::binary);
    out << text;
  }
};

TEST_F(LogViewerForm, ShowsTheFileAndFollowsWhatIsAppended) {
  Rewrite("[2026-12-13 10.00.00.000] Start\r\n[2026-12-13 10.00.01.000] <b>Sheet1</b>\r\n");
  TLogViewerForm viewer;
  viewer.OpenFile(QString::fromStdString(Path("run.log")));
  EXPECT_EQ(viewer.memLog->toPlainText(),
            "[2026-12-13 10.00.00.000] Start\n[2026-12-13 10.00.01.000] <b>Sheet1</b>");
  // A line being written shows once it is complete.
  Append("[2026-12-13 10.00.02.000] Total Conv");
  // Poll is called directly so this check does not depend on the timer having fired.
  viewer.Poll();
  EXPECT_FALSE(viewer.memLog->toPlainText().contains("Total"));
  Append("ert Records: 8\n");
  viewer.Poll();
  EXPECT_TRUE(viewer.memLog->toPlainText().endsWith("\n[2026-12-13 10.00.02.000] Total Convert Records: 8"));
  // The timer does the same while the window is open.
  Append("next run\n");
  EXPECT_TRUE(ui_test::WaitFor([&] { return viewer.memLog->toPlainText().endsWith("next run"); }));
  // A file written anew is read again from its start.
  Rewrite("fresh\n");
  viewer.Poll();
  EXPECT_EQ(viewer.memLog->toPlainText(), "fresh");
}

TEST_F(LogViewerForm, ALargeFileStartsWithItsLastCompleteLines) {
  std::string big;
  // Adds numbered lines until the text is 100000 bytes past MaxInitialBytes, so the whole file
  // cannot be shown and only a tail fits.
  for (int i = 0; big.size() < size_t(TLogViewerForm::MaxInitialBytes) + 100000; ++i)
    big += "line " + std::to_string(i) + " of the run\n";
  Rewrite(big);
  TLogViewerForm viewer;
  viewer.OpenFile(QString::fromStdString(Path("run.log")), false);
  const QString text = viewer.memLog->toPlainText();
  // The first shown line must begin at a line start, not in the middle of the line that the byte
  // limit cut.
  EXPECT_TRUE(text.startsWith("line ")) << text.left(40).toStdString();
  EXPECT_TRUE(text.endsWith(" of the run"));
  EXPECT_LE(text.size(), TLogViewerForm::MaxInitialBytes);
  const std::string last = big.substr(big.rfind("line ", big.size() - 2));
  EXPECT_TRUE(text.endsWith(QString::fromStdString(last).trimmed()));
}

} // namespace
