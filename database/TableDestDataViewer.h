#pragma once
// Shows what an import into a table wrote: the start of the SQL script when the rows went to a
// script, else the table's rows. The windows that show them are installed by the user interface;
// without them ShowData raises.
#include "database/TableDestOptions.h"
#include "session/DestDataViewer.h"

#include <functional>
#include <string>

// What the viewer shows for table destination options: the script and its line limit, or the
// caption and the select statement of the table.
struct TTableDestView {
  bool IsSqlFile = false;
  std::string FileName;
  int LineLimit = 0;
  std::string Caption;
  std::string Sql;
};
TTableDestView TableDestViewOf(TTableDestOptions& Options);

class TTableDestDataViewer : public TDestDataViewer {
public:
  // Shows at most LineLimit lines of a text file.
  using TTextFileViewer = std::function<void(const std::string& FileName, int LineLimit)>;
  // Shows the rows of a select statement on the destination connection, modally.
  using TTableViewer = std::function<void(const std::string& Caption, const std::string& Sql)>;
  static void SetViewers(TTextFileViewer TextFile, TTableViewer Table);

  // Options must be a TTableDestOptions.
  void ShowData(TDestOptions& Options) override;
};

// Registers the viewer of table destinations ("Table") with the family's session object factory.
void RegisterTableDestDataViewer();
