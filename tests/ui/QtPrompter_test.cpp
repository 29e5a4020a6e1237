/*
 * Drives the Qt prompter through its three kinds of modal dialog and checks what each one shows
 * and returns. Each test installs a TQtPrompterScope, queues an OnModal handler that inspects the
 * next QMessageBox, QInputDialog or QFileDialog and then clicks, accepts or rejects it, and only
 * then makes the blocking Prompter() call. The handler must be queued before the call that opens
 * the dialog. It copies what it sees into locals, and the test checks them after the call returns.
 */
#include "ui/QtPrompter.h"

#include "tests/ui/UiTestSupport.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

using ui_test::OnModal;

class QtPrompter : public ui_test::QtTest {};

// The label of a message box that holds the message text.
QLabel* MessageLabel(QMessageBox* box, const QString& text) {
  // Matches on exact text, so the label found is the one showing the message and not another label
  // of the box. It returns null when none matches, which leaves the caller's format at its
  // RichText start value and fails the check.
  for (QLabel* l : box->findChildren<QLabel*>())
    if (l->text() == text) return l;
  return nullptr;
}

TEST_F(QtPrompter, AnswersAreTheButtonsClickedAndMarkupStaysText) {
  TQtPrompterScope scope;
  // One row per dialog: the offered buttons, the one marked default, what the handler presses, and
  // the answer Ask must return.
  struct Case {
    std::vector<TPromptButton> Buttons;
    TPromptButton Default;
    QMessageBox::StandardButton Click; // NoButton: Escape
    TPromptButton Expected;
  };
  const std::vector<Case> cases = {
      {{TPromptButton::Ok, TPromptButton::Cancel},
       TPromptButton::Ok,
       QMessageBox::Cancel,
       TPromptButton::Cancel},
      {{TPromptButton::Ok, TPromptButton::Cancel}, TPromptButton::Cancel, QMessageBox::Ok, TPromptButton::Ok},
      {{TPromptButton::Yes, TPromptButton::No}, TPromptButton::Yes, QMessageBox::No, TPromptButton::No},
      {{TPromptButton::Yes, TPromptButton::No, TPromptButton::YesToAll},
       TPromptButton::No,
       QMessageBox::YesToAll,
       TPromptButton::YesToAll},
      // Escape is the box's escape button: Cancel when offered, else No.
      {{TPromptButton::Ok, TPromptButton::Cancel},
       TPromptButton::Ok,
       QMessageBox::NoButton,
       TPromptButton::Cancel},
      {{TPromptButton::Yes, TPromptButton::No}, TPromptButton::Yes, QMessageBox::NoButton, TPromptButton::No},
  };
  // Holds tags, an ampersand and a link, so a label that rendered rich text would differ from the
  // plain string. The PlainText check below covers that.
  const QString text = "Drop table <b>x</b> & <a href='http://e.invalid'>y</a>?";
  for (const Case& c : cases) {
    QString seenTitle;
    // Starts at RichText, and the default button at NoButton, so a handler that never ran or found
    // no label or default leaves values that fail the checks.
    Qt::TextFormat format = Qt::RichText;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    OnModal<QMessageBox>([&](QMessageBox* box) {
      seenTitle = box->windowTitle();
      if (QLabel* l = MessageLabel(box, text)) format = l->textFormat();
      if (box->defaultButton()) defaultButton = box->standardButton(box->defaultButton());
      // reject() is what Escape does on a dialog. The box then answers with its escape button,
      // which the last two cases expect to be Cancel or No.
      if (c.Click == QMessageBox::NoButton)
        box->reject();
      else
        box->button(c.Click)->click();
    });
    TPromptRequest request;
    request.Kind = TPromptKind::Confirmation;
    // The caption carries markup too and must come back unchanged as the window title.
    request.Caption = "Ask <i>me</i>";
    request.Text = text.toStdString();
    request.Buttons = c.Buttons;
    request.DefaultButton = c.Default;
    EXPECT_EQ(Prompter().Ask(request), c.Expected);
    EXPECT_EQ(seenTitle, "Ask <i>me</i>");
    EXPECT_EQ(format, Qt::PlainText);
    // ToQtButton maps the requested default to the Qt button so the two can be compared. For
    // example, the second case marks Cancel as default but clicks Ok.
    EXPECT_EQ(defaultButton, TQtPrompter::ToQtButton(c.Default));
  }
}

TEST_F(QtPrompter, InputBoxGivesTheTypedTextOrKeepsTheValueOnCancel) {
  TQtPrompterScope scope;
  QLineEdit::EchoMode echo = QLineEdit::Normal;
  // First run: the dialog must start with the old value and, because the last argument is true, in
  // Password echo mode. The typed text with angle brackets must come back as is.
  OnModal<QInputDialog>([&](QInputDialog* d) {
    echo = d->textEchoMode();
    EXPECT_EQ(d->textValue(), "old");
    d->setTextValue("new <value>");
    d->accept();
  });
  std::string value = "old";
  EXPECT_TRUE(Prompter().InputText("Caption", "Password of <b>root</b>:", value, true));
  EXPECT_EQ(value, "new <value>");
  EXPECT_EQ(echo, QLineEdit::Password);

  OnModal<QInputDialog>([&](QInputDialog* d) {
    // Every label of the input dialog is checked, so a prompt with markup can't render as rich
    // text.
    for (QLabel* l : d->findChildren<QLabel*>())
      EXPECT_EQ(l->textFormat(), Qt::PlainText);
    d->setTextValue("typed");
    // Text typed before a reject must not reach the caller: InputText returns false and the value
    // stays as it was.
    d->reject();
  });
  value = "kept";
  EXPECT_FALSE(Prompter().InputText("Caption", "Name:", value));
  EXPECT_EQ(value, "kept");
}

TEST_F(QtPrompter, FileDialogStartsAtTheGivenFileAndAddsTheDefaultExtension) {
  TQtPrompterScope scope;
  // The check at the end shows folder ends in a separator, which is why "/" is appended to the
  // dialog's directory before comparing.
  const std::string folder = Path("");
  QString dir, suffix;
  QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
  OnModal<QFileDialog>([&](QFileDialog* d) {
    dir = d->directory().absolutePath();
    suffix = d->defaultSuffix();
    mode = d->acceptMode();
    // The name has no extension, so the returned path shows the default suffix being added:
    // "chosen name" becomes "chosen name.xlf".
    d->selectFile(QString::fromStdString(folder + "chosen name"));
    static_cast<QDialog*>(d)->accept();
  });
  TFileDialogRequest request;
  request.Kind = TFileDialogKind::Save;
  request.Filter = "Session files (*.xlf);;All files (*)";
  request.DefaultExt = "xlf";
  // The initial path names a file, and the dialog is expected to open in that file's folder.
  request.InitialPath = folder + "start.xlf";
  std::string path;
  ASSERT_TRUE(Prompter().ChoosePath(request, path));
  EXPECT_EQ(dir.toStdString() + "/", folder);
  EXPECT_EQ(suffix, "xlf");
  EXPECT_EQ(mode, QFileDialog::AcceptSave);
  EXPECT_EQ(path, folder + "chosen name.xlf");

  // A rejected Folder request returns false and leaves the out path untouched.
  OnModal<QFileDialog>([&](QFileDialog* d) { d->reject(); });
  path = "unchanged";
  request.Kind = TFileDialogKind::Folder;
  EXPECT_FALSE(Prompter().ChoosePath(request, path));
  EXPECT_EQ(path, "unchanged");
}

} // namespace
