#pragma once
// Opens SQL windows as tabs of the main window: an empty query, an SQL file, a table's data.
#include "ui/FormManager.h"

#include <functional>
#include <string>

class TSqlFormBase;
class TDBObjectFactory;

class TDBConvertFormManager : public TConvertFormManager {
public:
  using TConvertFormManager::TConvertFormManager;

  TSqlFormBase* NewQuery();
  TSqlFormBase* OpenSqlFile(const std::string& fileName);
  TSqlFormBase* OpenTableData(const std::string& selectText);

  // The maker of the SQL window; while none is set, SQL windows are not available.
  static std::function<TSqlFormBase*(QWidget* parent)>& SqlFormMaker();
  static bool HasSqlForm() { return static_cast<bool>(SqlFormMaker()); }

private:
  // The source side's factory when there is one, else the target's.
  static TDBObjectFactory* BoundFactory();
  TSqlFormBase* AddSqlForm(const std::string& caption);
};
