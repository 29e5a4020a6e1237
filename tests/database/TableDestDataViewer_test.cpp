// What the run page's "view data" shows for a table destination, and how the family's factory
// finds the viewer of a destination kind.
#include "database/TableDestDataViewer.h"

#include "database/DBObjectFactory.h"
#include "platform/rtl/Exception.h"
#include "session/RowvaneSessionObjectFactory.h"

#include <gtest/gtest.h>

// Swaps in a MySQL destination factory; the expected select below shows its backtick quoting of
// schema and table, and the saved factory is put back at the end.
TEST(TableDestDataViewer, ShowsTheScriptOrTheTable) {
  TTableDestOptions Options;
  Options.SchemaOptions->DestSchema = "shop";
  Options.TableOptions->DestTable = "order lines";
  TDBObjectFactory Factory("MySQL");
  TDBObjectFactory* Saved = DestDBObjectFactory;
  DestDBObjectFactory = &Factory;
  std::vector<std::string> Shown;
  // Installs two viewer callbacks, one taking a script file and a row limit, one taking a caption
  // and an SQL text; each records its call so the order can be checked.
  TTableDestDataViewer::SetViewers(
      [&](const std::string& File, int Limit) { Shown.push_back(File + " " + std::to_string(Limit)); },
      [&](const std::string& Caption, const std::string& Sql) { Shown.push_back(Caption + ": " + Sql); });
  TTableDestDataViewer Viewer;
  // SaveTo is left at its default, so the SQL viewer gets the caption "Table " plus the table name
  // and a select of every column.
  Viewer.ShowData(Options);
  Options.TableOptions->SaveTo = "SQL File";
  Options.TableOptions->SaveToSqlFile = "/tmp/orders.sql";
  // With SaveTo "SQL File" the file viewer is called instead, with the script path and a limit of
  // 1000.
  Viewer.ShowData(Options);
  EXPECT_EQ(Shown, (std::vector<std::string>{"Table order lines: select * from `shop`.`order lines`",
                                             "/tmp/orders.sql 1000"}));
  // With both viewers cleared, ShowData throws rather than showing nothing.
  TTableDestDataViewer::SetViewers(nullptr, nullptr);
  EXPECT_THROW(Viewer.ShowData(Options), Exception) << "no window to show it in";
  DestDBObjectFactory = Saved;
}

TEST(TableDestDataViewer, FactoryFindsTheViewerByTheKindWithoutSet) {
  RegisterTableDestDataViewer();
  auto Factory = NewSessionObjectFactory<TRowvaneSessionObjectFactory>();
  EXPECT_NE(dynamic_cast<TTableDestDataViewer*>(Factory->NewDestDataViewer("Table").get()), nullptr);
  // "TableSet" resolves to the same viewer as "Table", while the NewDestOptions check below shows
  // that options get no such suffix removal.
  EXPECT_NE(dynamic_cast<TTableDestDataViewer*>(Factory->NewDestDataViewer("TableSet").get()), nullptr);
  try {
    Factory->NewDestDataViewer("Excel");
    ADD_FAILURE() << "a viewer for Excel";
  } catch (const Exception& E) {
    // An unknown kind fails with a message naming the factory method and the kind asked for.
    EXPECT_STREQ(E.what(), "TRowvaneSessionObjectFactory.NewDestDataViewerError DestType: Excel");
  }
  EXPECT_THROW(Factory->NewDestOptions("TableSet"), Exception) << "no suffix removal for options";
}
