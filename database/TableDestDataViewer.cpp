/*
 * Shows what a table destination holds through one of two function objects installed by
 * SetViewers. A destination that saves to a SQL file opens that file in the text viewer with a
 * line limit of 1000, and any other destination opens the destination table's select statement in
 * the data window. The class is registered with the session factory under "Table".
 */
#include "database/TableDestDataViewer.h"

#include "database/DBObjectFactory.h"
#include "database/TableDestOptions.h"
#include "platform/rtl/Exception.h"
#include "session/RowvaneSessionObjectFactory.h"

namespace {
// Function-local statics are built on first use, so SetViewers works whenever it is called after
// startup begins.
TTableDestDataViewer::TTextFileViewer& TextFileViewer() {
  static TTableDestDataViewer::TTextFileViewer Viewer;
  return Viewer;
}
TTableDestDataViewer::TTableViewer& TableViewer() {
  static TTableDestDataViewer::TTableViewer Viewer;
  return Viewer;
}
} // namespace

void TTableDestDataViewer::SetViewers(TTextFileViewer TextFile, TTableViewer Table) {
  TextFileViewer() = std::move(TextFile);
  TableViewer() = std::move(Table);
}

TTableDestView TableDestViewOf(TTableDestOptions& Options) {
  TTableDestView View;
  if (Options.IsSqlFile()) {
    View.IsSqlFile = true;
    View.FileName = Options.SaveToSqlFile();
    View.LineLimit = 1000;
    return View;
  }
  TDBDictionary* Dictionary = DestDBObjectFactory ? DestDBObjectFactory->GetDictionary() : nullptr;
  // A missing destination factory or dictionary raises rather than building an empty view.
  if (!Dictionary) throw Exception("TTableDestDataViewer.ShowData: no destination database");
  View.Caption = "Table " + Options.DestTable();
  View.Sql = Dictionary->GetSelectTableSql(Options.DestSchema(), Options.DestTable());
  return View;
}

void TTableDestDataViewer::ShowData(TDestOptions& Options) {
  // The reference cast throws std::bad_cast when the options are not table-destination options.
  TTableDestView View = TableDestViewOf(dynamic_cast<TTableDestOptions&>(Options));
  if (View.IsSqlFile) {
    // An unset viewer raises rather than invoking an empty function object.
    if (!TextFileViewer()) throw Exception("TTableDestDataViewer.ShowData: no text viewer in this build");
    TextFileViewer()(View.FileName, View.LineLimit);
  } else {
    if (!TableViewer()) throw Exception("TTableDestDataViewer.ShowData: no data window in this build");
    TableViewer()(View.Caption, View.Sql);
  }
}

void RegisterTableDestDataViewer() {
  TRowvaneSessionObjectFactory::RegisterDestDataViewer(
      "Table", [] { return std::make_unique<TTableDestDataViewer>(); });
}
