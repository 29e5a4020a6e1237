// The small windows that come with the wizard: the Options dialog of the import settings and
// the text viewer of the SQL-file target.
#include "core/AppSettings.h"
#include "database/DBImportSettings.h"
#include "platform/rtl/FileUtils.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/LoadOptionDlg.h"
#include "ui/TextViewerForm.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringEncoder>
#include <QTest>

namespace {

using ui_test::OnModal;

// Tear-down reloads the import settings before the base tear-down, so in-memory values follow what
// is stored rather than what a test chose in a dialog.
class WizardDialogs : public ui_test::QtTest {
protected:
  void TearDown() override {
    TDBImportSettings::Load();
    QtTest::TearDown();
  }
};

TEST_F(WizardDialogs, OptionsStoreTheChosenSeparatorAndTypeAndCancelLeavesTheFileAlone) {
  // Loading first makes the dialog start from the stored settings; the checks below expect "." and
  // "varchar(255)" among them.
  TDBImportSettings::Load();
  const std::string file = GetAppDataDir() + "config.ini";
  {
    TLoadOptionDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Options");
    EXPECT_EQ(dialog.cbbDecimalSeparator->currentText(), ".");
    // The list needs more than the current entry so that "text" can be picked from it.
    ASSERT_GT(dialog.cbbDefaultFieldType->count(), 3);
    EXPECT_EQ(dialog.cbbDefaultFieldType->currentText(), "varchar(255)");
    dialog.cbbDecimalSeparator->setCurrentText(",");
    dialog.cbbDefaultFieldType->setCurrentIndex(dialog.cbbDefaultFieldType->findText("text"));
    // OK accepts the dialog and writes config.ini, which is read back as raw text below.
    QTest::mouseClick(dialog.btnOKBtn, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  const std::string saved = platform::rtl::ReadFileText(file);
  EXPECT_NE(saved.find("DecimalSeparator=,"), std::string::npos) << saved;
  EXPECT_NE(saved.find("DefaultFieldType=text"), std::string::npos) << saved;
  // Reloading shows that the stored "," parses back to the separator character.
  TDBImportSettings::Load();
  EXPECT_EQ(TDBImportSettings::DecimalSeparator(), ',');
  {
    TLoadOptionDlg dialog;
    EXPECT_EQ(dialog.cbbDecimalSeparator->currentText(), ",");
    EXPECT_EQ(dialog.cbbDefaultFieldType->currentText(), "text");
    dialog.cbbDecimalSeparator->setCurrentText(".");
    // The separator was changed before Cancel, so the file check below proves that Cancel writes
    // nothing.
    QTest::mouseClick(dialog.btnCancelBtn, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
  EXPECT_EQ(platform::rtl::ReadFileText(file), saved);
}

TEST_F(WizardDialogs, TheTextViewerShowsTheFirstLinesFromTheirStart) {
  const std::string file = Path("script.sql");
  std::string text;
  // Each of the 1500 lines is over 300 characters and ends in CRLF: longer than the 1000-line
  // limit and wider than the viewer.
  for (int i = 1; i <= 1500; ++i)
    text += "insert into t values (" + std::to_string(i) + ", '" + std::string(300, 'v') + "');\r\n";
  platform::rtl::WriteFileAtomic(file, text);
  QString caption, shown;
  int horizontal = -1, vertical = -1;
  // The handler runs once the viewer shows modally; it records what it sees and rejects, so
  // ShowTextFileViewer returns.
  OnModal<TTextViewerForm>([&](TTextViewerForm* v) {
    caption = v->windowTitle();
    shown = v->memLog->toPlainText();
    horizontal = v->memLog->horizontalScrollBar()->value();
    vertical = v->memLog->verticalScrollBar()->value();
    v->reject();
  });
  ShowTextFileViewer(file, 1000);
  EXPECT_EQ(caption.toStdString(), "The first 1000 lines of " + file);
  EXPECT_TRUE(shown.startsWith("insert into t values (1, '"));
  EXPECT_TRUE(shown.endsWith("\n\n...\n")) << shown.right(40).toStdString();
  // The 1000 lines each end in a line feed, then two empty lines and "..." follow: 1000 + 3 line
  // feeds.
  EXPECT_EQ(shown.count('\n'), 1000 + 3);
  // The long lines would allow scrolling both ways, so zero on both bars means the view opens at
  // the text's start.
  EXPECT_EQ(horizontal, 0);
  EXPECT_EQ(vertical, 0);
  // A short file is shown whole, under its name.
  platform::rtl::WriteFileAtomic(file, "select 1;\r\n");
  OnModal<TTextViewerForm>([&](TTextViewerForm* v) {
    caption = v->windowTitle();
    shown = v->memLog->toPlainText();
    v->reject();
  });
  ShowTextFileViewer(file, 1000);
  EXPECT_EQ(caption.toStdString(), file);
  // The CRLF of the file is shown as a single line feed.
  EXPECT_EQ(shown, "select 1;\n");
}

// A file is shown in its own encoding, whole or its first 1000 lines. The bytes are made by Qt's
// own encoders, apart from the program's decoding.
TEST_F(WizardDialogs, TheTextViewerShowsAFileInItsEncoding) {
  // Each case pairs an encoding with whether a byte-order mark is written, so the UTF-16 BE case
  // without a mark must be told apart from the text alone.
  struct Case {
    const char* name;
    QStringConverter::Encoding encoding;
    bool bom;
  };
  // Every non-ASCII character in the sample line (ü, ß, é, ½) exists in Latin-1, so the ANSI case
  // can round-trip too.
  const Case cases[] = {
      {"UTF-8", QStringConverter::Utf8, false},
      {"UTF-8 + BOM", QStringConverter::Utf8, true},
      {"Unicode", QStringConverter::Utf16LE, true},
      {"Unicode Big Endian", QStringConverter::Utf16BE, true},
      {"Unicode Big Endian without a mark", QStringConverter::Utf16BE, false},
      {"ANSI", QStringConverter::Latin1, false},
  };
  for (const Case& c : cases) {
    // 3 lines stay under the limit and are shown whole; 1500 lines are cut to the first 1000.
    for (const int lineCount : {3, 1500}) {
      QStringList lines;
      for (int i = 1; i <= lineCount; ++i)
        lines << QString("insert into t values (%1, 'Grüße, café ½');").arg(i);
      QStringEncoder encode(c.encoding,
                            c.bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
      // Lines are joined with CRLF plus a final CRLF; the expected text below uses line feeds
      // only.
      const QByteArray bytes = encode(lines.join("\r\n") + "\r\n");
      const std::string file = Path("viewer.sql");
      // The explicit length keeps any zero bytes, which UTF-16 text holds for ASCII characters.
      platform::rtl::WriteFileAtomic(file, std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
      QString caption, shown;
      OnModal<TTextViewerForm>([&](TTextViewerForm* v) {
        caption = v->windowTitle();
        shown = v->memLog->toPlainText();
        v->reject();
      });
      ShowTextFileViewer(file, 1000);
      // The trace names the encoding and line count in any failure from this pass.
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(lineCount) + " lines");
      if (lineCount <= 1000) {
        EXPECT_EQ(caption.toStdString(), file);
        EXPECT_EQ(shown.toStdString(), (lines.join("\n") + "\n").toStdString());
      } else {
        EXPECT_EQ(caption.toStdString(), "The first 1000 lines of " + file);
        // The first 1000 lines are joined, then the same "\n\n\n...\n" ending as the plain test.
        EXPECT_EQ(shown.toStdString(),
                  (QStringList(lines.mid(0, 1000)).join("\n") + "\n\n\n...\n").toStdString());
      }
    }
  }
}

} // namespace
