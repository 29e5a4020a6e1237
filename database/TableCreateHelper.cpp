/*
 * Fills ColumnTypes with one target column type per source field, in source order, and logs the
 * source and resulting lists at debug level.
 */
#include "database/TableCreateHelper.h"

#include "core/Log.h"
#include "database/DBObjectFactory.h"

void TTableCreateHelper::LoadFromSourceFields(const TNameValueList& fieldTypes, const std::string& destDBType,
                                              const std::vector<TTableStruct::TDecimalSize>& decimals) {
  TypeMap.SetDBType(destDBType);
  TLogger* log = TLog::GetGlobalLogger();
  log->Debug("Source DB Type: Query");
  log->Debug(fieldTypes.Text());
  ColumnTypes.Clear();
  // A field with a positive decimal precision gets an exact decimal type from its precision and
  // scale. Any other field, including one beyond the end of decimals, is mapped from its field
  // type name.
  for (size_t i = 0; i < fieldTypes.Count(); ++i)
    ColumnTypes.Add(fieldTypes.Names(i),
                    i < decimals.size() && decimals[i].Precision > 0
                        ? TypeMap.GetDecimalColumnType(decimals[i].Precision, decimals[i].Scale)
                        : TypeMap.GetColumnType(fieldTypes.ValueFromIndex(i)));
  // The target's helper may adjust the proposed types; a kind with no helper keeps them as mapped.
  if (std::unique_ptr<TDBHelper> helper = TDBObjectFactory::NewDBHelper(destDBType))
    helper->AdjustNewColumnTypes(ColumnTypes);
  log->Debug("Dest DB Type: " + destDBType);
  log->Debug(ColumnTypes.Text());
}
