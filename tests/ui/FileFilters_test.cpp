// The filters of the file dialogs, read back from the real dialog the pages open and matched
// the way the dialog itself matches (its name filters split into patterns, QDir::match): a
// filter that Qt cannot split lists no file at all.
#include "session/BatchOptions.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/FileNameEdit.h"
#include "ui/OpenExcelDlg.h"
#include "ui/OpenUrlDlg.h"
#include "ui/QtPrompter.h"
#include "ui/SimpleBatchFileCreateDlg.h"
#include "ui/SummaryDlg.h"

#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

namespace {

using ui_test::OnModal;

class FileFilters : public ui_test::QtTest {};

// The name filters of the file dialog that the edit's browse button opens.
QStringList DialogFilters(TFileNameEdit* edit) {
  QStringList filters;
  OnModal<QFileDialog>([&](QFileDialog* d) {
    filters = d->nameFilters();
    d->reject();
  });
  QTest::mouseClick(edit->Button, Qt::LeftButton);
  return filters;
}

// The patterns of one name filter as the dialog takes them: inside the last parentheses, split
// on blanks; a filter without parentheses is its own pattern list.
QStringList Patterns(const QString& nameFilter) {
  const QRegularExpressionMatch m = QRegularExpression(R"(\(([^()]*)\)$)").match(nameFilter);
  return (m.hasMatch() ? m.captured(1) : nameFilter).split(' ', Qt::SkipEmptyParts);
}

bool Matches(const QString& nameFilter, const QString& fileName) {
  for (const QString& p : Patterns(nameFilter))
    if (QDir::match(p, fileName)) return true;
  return false;
}

TEST_F(FileFilters, EveryFileDialogListsTheFilesItsFilterNames) {
  TQtPrompterScope prompter;
  TOpenExcelDlg excel;
  TOpenUrlDlg url;
  TSimpleSummaryDlg summary;
  TSimpleBatchFileCreateDlg batch(std::make_unique<TBatchOptions>());
  batch.SetSessionFile(Path("load.xlf"));
  struct Case {
    const char* What;
    TFileNameEdit* Edit;
    std::vector<QString> FirstMatches; // the first filter takes each
    std::vector<QString> FirstRefuses; // and none of these
  };
  const std::vector<QString> workbooks = {"book.xls", "book.xlsx", "book.xlsm", "book.ods", "data.csv",
                                          "data.txt", "sheet.xml", "page.html", "page.htm"};
  const std::vector<Case> cases = {
      {"workbook", excel.edtDataFile, workbooks, {"notes.pdf", "book.xls.bak", "README"}},
      {"downloaded workbook", url.edtSaveToFileName, workbooks, {"notes.pdf", "README"}},
      {"log", summary.edtLogFile, {"run.log", "x y.log"}, {"run.txt"}},
      {"batch log", batch.edtLogFile, {"run.log"}, {"run.sh"}},
      {"batch session", batch.edtSessionFile, {"load.xlf"}, {"load.xln"}},
      {"batch script", batch.edtBatchFile, {"run.sh"}, {"run.log"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const QStringList filters = DialogFilters(c.Edit);
    ASSERT_FALSE(filters.isEmpty());
    for (const QString& name : c.FirstMatches)
      EXPECT_TRUE(Matches(filters.front(), name))
          << filters.front().toStdString() << " " << name.toStdString();
    for (const QString& name : c.FirstRefuses)
      EXPECT_FALSE(Matches(filters.front(), name))
          << filters.front().toStdString() << " " << name.toStdString();
  }
  // The workbook dialogs also offer every file, and the log dialog's "*.*" takes files
  // without an extension too.
  for (TFileNameEdit* edit : {excel.edtDataFile, url.edtSaveToFileName}) {
    const QStringList filters = DialogFilters(edit);
    EXPECT_EQ(filters.back(), "All files (*)");
    EXPECT_TRUE(filters.front().startsWith("Workbooks (*.xls ")) << filters.front().toStdString();
    EXPECT_EQ(filters.front().indexOf("wikitable"), -1) << filters.front().toStdString();
  }
  const QStringList logFilters = DialogFilters(summary.edtLogFile);
  ASSERT_EQ(logFilters.size(), 2);
  EXPECT_TRUE(Matches(logFilters[1], "README"));
}

} // namespace
