#include "ui/FormHelpers.h"

#include "core/AppSettings.h"
#include "platform/rtl/Exception.h"
#include "tests/ui/UiTestSupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace {

class FormHelpers : public ui_test::QtTest {};

TEST_F(FormHelpers, ComponentByNameFocusAndDropDownWidth) {
  QWidget form;
  form.setObjectName("TLogonForm");
  auto* edit = new QLineEdit(&form);
  edit->setObjectName("edtServer");
  EXPECT_EQ(GetComponentByName(&form, "edtServer"), edit);
  try {
    GetComponentByName(&form, "edtPort");
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Can not find 'edtPort' in 'TLogonForm'");
  }
  // Hidden: no focus, and nothing fails.
  TrySetFocus(edit);
  EXPECT_FALSE(edit->hasFocus());

  auto* box = new QComboBox(&form);
  box->resize(60, box->sizeHint().height());
  box->addItem("a very long schema name that is wider than the box");
  FitComboDropDownWidth(box);
  const QFontMetrics fm(box->font());
  EXPECT_EQ(box->view()->minimumWidth(),
            fm.horizontalAdvance("a very long schema name that is wider than the box") +
                fm.horizontalAdvance("ok"));
}

TEST_F(FormHelpers, LastOpenFolderAndBooleanSettings) {
  EXPECT_EQ(SaveLastOpenFolder(Path("books/sales.xlsx")), Path("books/"));
  EXPECT_EQ(ReadAppSetting("LastOpenFolder"), Path("books/"));
  struct Case {
    const char* Text;
    bool Default, Expected;
  };
  for (const Case& c : {Case{"", true, true}, Case{"0", true, false}, Case{"-1", false, true},
                        Case{"False", true, false}, Case{"junk", true, true}, Case{"junk", false, false}}) {
    WriteAppSetting("ShowTaskListOnLaunch", c.Text);
    EXPECT_EQ(ReadAppBool("ShowTaskListOnLaunch", c.Default), c.Expected) << c.Text;
  }
}

} // namespace
