/*
 * Tests free form helpers: finding a child widget by object name, focusing a hidden widget,
 * widening a combo box's drop-down list, remembering the last open folder, reading boolean
 * settings and fitting a window into the screen's free area. Each test builds its own unshown
 * widgets or writes settings, then checks the helper's result against values computed the same
 * way.
 */
#include "ui/FormHelpers.h"

#include "core/AppSettings.h"
#include "platform/rtl/Exception.h"
#include "tests/ui/UiTestSupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

namespace {

class FormHelpers : public ui_test::QtTest {};

TEST_F(FormHelpers, ComponentByNameFocusAndDropDownWidth) {
  QWidget form;
  form.setObjectName("TLogonForm");
  auto* edit = new QLineEdit(&form);
  edit->setObjectName("edtServer");
  // The lookup finds the child by its object name; a missing name throws an Exception whose text
  // names both the child and the form's own object name.
  EXPECT_EQ(GetComponentByName(&form, "edtServer"), edit);
  try {
    GetComponentByName(&form, "edtPort");
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Can not find 'edtPort' in 'TLogonForm'");
  }
  // Hidden: no focus, and nothing fails.
  TrySetFocus(edit);
  // The form was never shown, so the edit is hidden: TrySetFocus must neither throw nor give it
  // focus.
  EXPECT_FALSE(edit->hasFocus());

  auto* box = new QComboBox(&form);
  box->resize(60, box->sizeHint().height());
  box->addItem("a very long schema name that is wider than the box");
  // The box is only 60 pixels wide, so the item text is wider than it and the list must grow.
  FitComboDropDownWidth(box);
  const QFontMetrics fm(box->font());
  // The expected minimum width is the item text's advance in the box's font plus the advance of
  // "ok" as a margin.
  EXPECT_EQ(box->view()->minimumWidth(),
            fm.horizontalAdvance("a very long schema name that is wider than the box") +
                fm.horizontalAdvance("ok"));
}

TEST_F(FormHelpers, LastOpenFolderAndBooleanSettings) {
  // Only the folder part of the path is kept, with its trailing separator, and it is also written
  // as the LastOpenFolder setting.
  EXPECT_EQ(SaveLastOpenFolder(Path("books/sales.xlsx")), Path("books/"));
  EXPECT_EQ(ReadAppSetting("LastOpenFolder"), Path("books/"));
  struct Case {
    const char* Text;
    bool Default, Expected;
  };
  // Empty or unreadable text yields the default either way; "0" and "False" read as false even
  // with a true default; "-1" reads as true even with a false default.
  for (const Case& c : {Case{"", true, true}, Case{"0", true, false}, Case{"-1", false, true},
                        Case{"False", true, false}, Case{"junk", true, true}, Case{"junk", false, false}}) {
    WriteAppSetting("ShowTaskListOnLaunch", c.Text);
    EXPECT_EQ(ReadAppBool("ShowTaskListOnLaunch", c.Default), c.Expected) << c.Text;
  }
}

// A window placed around the centre of a main window that fills a small screen started left of
// the screen (x = -57): every place is moved into the screen's free area, and a size larger
// than that area is made smaller.
TEST_F(FormHelpers, WindowsAreFittedIntoTheFreeAreaOfTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* What;
    QPoint Wanted;
    QSize Size;
  } cases[] = {
      {"left of the screen", area.topLeft() + QPoint(-57, 10), QSize(300, 200)},
      {"above it", area.topLeft() + QPoint(20, -30), QSize(300, 200)},
      {"past its right and bottom", area.bottomRight() - QPoint(100, 50), QSize(300, 200)},
      {"larger than the screen", area.topLeft() - QPoint(10, 10), area.size() + QSize(120, 80)},
      {"inside already", area.topLeft() + QPoint(5, 5), QSize(100, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    QPoint place = c.Wanted;
    QSize size = c.Size;
    FitIntoScreen(place, size, nullptr);
    // Whatever was asked, the fitted rectangle must lie wholly inside the available geometry; the
    // oversized case can only pass if its size is reduced.
    EXPECT_TRUE(area.contains(QRect(place, size)))
        << place.x() << "," << place.y() << " " << size.width() << "x" << size.height();
    // Only a window that already fits must keep its place exactly; the others may be moved by any
    // amount.
    if (area.contains(QRect(c.Wanted, c.Size))) {
      EXPECT_EQ(place, c.Wanted) << "a window inside stays";
    }
  }
}

} // namespace
