/*
 * Fills the create-table dialog, shows it modally and reports whether a table was created.
 * TCreateTableParts::Build takes the database type and SQL executor from one factory, makes the
 * table creator, helper and command, and wires the command to the dictionary, helper and creator.
 * TDestTableCreator moves those parts into itself once, at construction, while TNewTableCreator
 * builds them again on each Execute. The table creator must be set before either Execute runs,
 * because the dialog normalizes names through it. TDestTableCreator::Execute either maps a source
 * database table's description to the target type or loads the source structure's fields into the
 * helper for the command to propose.
 */
#include "database/CreateTableCommand.h"

#include "database/DBDictionary.h"
#include "database/DBObjectFactory.h"
#include "database/TableInfoMapper.h"
#include "database/TableSourceOptions.h"
#include "platform/rtl/Exception.h"
#include "session/SourceOptions.h"

TCreateTableCommand::TCreateTableCommand() : Dialog(TCreateTableForm::Make()) {}

// Both the command and its dialog keep the creator; the dialog also takes its type pick list and
// type modes from it.
void TCreateTableCommand::SetTableCreator(TTableCreator* creator) {
  TableCreator = creator;
  Dialog->SetTableCreator(creator);
}

bool TCreateTableCommand::Execute() {
  // Schemas are loaded first so the helper's schema, when given, is selected among them.
  if (Dictionary) Dialog->LoadSchemas(*Dictionary, Helper ? Helper->Schema : std::string());
  Dialog->SetTableName(Helper ? Helper->TableName : std::string());
  // Cleared so a second run does not keep the previous proposal.
  Columns.Clear();
  // Typed columns from the helper win; names alone are used only when no types were loaded.
  if (Helper && !Helper->ColumnTypes.Empty()) {
    Columns = Helper->ColumnTypes;
  } else if (Helper) {
    // Names without types: the default type, repeated names numbered, empty ones named by place.
    for (size_t i = 0; i < Helper->ColumnNames.size(); ++i) {
      std::string name = Helper->ColumnNames[i];
      if (name.empty()) {
        // The index is 0-based, so the third name, if empty, becomes "Field_2".
        name = "Field_" + std::to_string(i);
      } else if (Columns.IndexOfName(name) >= 0) {
        // Names "A", "A", "A" become "A", "A_2", "A_3": for the third, "A_2" is taken, so n goes
        // on to 3.
        for (int n = 2;; ++n)
          if (Columns.IndexOfName(name + "_" + std::to_string(n)) < 0) {
            name += "_" + std::to_string(n);
            break;
          }
      }
      Columns.Add(name, TableCreator->DefaultDataType);
    }
  }
  // The dialog normalizes these names again and renames clashes by its database's rules.
  Dialog->SetSourceFields(Columns);
  Dialog->FillColumnsFromSource();
  Dialog->ShowModal();
  // Created turns true only when the dialog's OK ran a script successfully.
  return Dialog->Created;
}

bool TCreateTableCommand::ExecuteWithTableInfo(const TTableInfo& info) {
  if (Dictionary) Dialog->LoadSchemas(*Dictionary, info.Schema);
  // Whether LoadTableInfo normalizes the names depends on the dialog's ViewOnly flag.
  Dialog->LoadTableInfo(info);
  Dialog->ShowModal();
  return Dialog->Created;
}

void TCreateTableParts::Build(TDBObjectFactory& factory) {
  DBType = factory.GetDBType();
  SqlExecutor = factory.GetSqlExecutor();
  TableCreator = TDBObjectFactory::NewTableCreator(DBType);
  // Raises before any part is made when the database type has no table creator.
  if (!TableCreator) throw Exception("Creating tables is not supported for " + DBType + ".");
  TableCreator->SetSqlExecutor(SqlExecutor);
  Helper = std::make_unique<TTableCreateHelper>();
  Command = std::make_unique<TCreateTableCommand>();
  Command->SetDictionary(factory.GetDictionary());
  // The command holds plain pointers to the helper and creator that these parts own.
  Command->SetHelper(Helper.get());
  Command->SetTableCreator(TableCreator.get());
}

TDestTableCreator::TDestTableCreator() {
  if (!DestDBObjectFactory) throw Exception("TDestTableCreator: no target database");
  TCreateTableParts parts;
  parts.Build(*DestDBObjectFactory);
  DBType = parts.DBType;
  SqlExecutor = parts.SqlExecutor;
  // Moving the owning pointers leaves the objects where they are, so the command's plain pointers
  // stay valid.
  TableCreator = std::move(parts.TableCreator);
  Helper = std::move(parts.Helper);
  Command = std::move(parts.Command);
}

bool TDestTableCreator::Execute() {
  if (!SourceOptions) throw Exception("TDestTableCreator.Execute: no source options");
  if (auto* table = dynamic_cast<TTableSourceOptions*>(SourceOptions)) {
    // A database table as the source: the new table follows its description.
    if (!SourceDBObjectFactory) throw Exception("TDestTableCreator.Execute: no source database");
    TTableInfoMapper mapper;
    // The source table's name is used for the new table as well.
    const std::string source = table->TableOptions->SourceTable;
    const std::unique_ptr<TTableInfo> info = mapper.Map(
        SourceDBObjectFactory->GetDBType(), table->TableOptions->Schema, source, DBType, Schema, source);
    return Command->ExecuteWithTableInfo(*info);
  }
  Helper->Schema = Schema;
  // The item name, when set, wins over the source name.
  Helper->TableName = !SourceOptions->ItemName.empty() ? SourceOptions->ItemName : SourceOptions->SourceName;
  // Refreshed first so the structure read below is current.
  SourceOptions->RefreshTableStruct();
  // Taken from the structure itself rather than from "name=type" lines, so that a header that
  // holds "=" keeps its name, and repeated names stay separate columns.
  const TTableStruct& s = *SourceOptions->TableStruct;
  TNameValueList fieldTypes;
  // Per-position types are used only when there is one for each field; then two fields both named
  // "A" each keep their own type, which a lookup by name cannot give.
  const bool byPosition = s.PositionFieldTypes.size() == s.FieldNames.size();
  for (size_t i = 0; i < s.FieldNames.size(); ++i) {
    const std::string& name = s.FieldNames[i];
    auto it = s.FieldTypes.find(name);
    fieldTypes.Add(name, byPosition                 ? FieldTypeName(s.PositionFieldTypes[i])
                         : it == s.FieldTypes.end() ? std::string()
                                                    : FieldTypeName(it->second));
  }
  // Decimal sizes are passed only when there is one per field; otherwise an empty list is passed.
  Helper->LoadFromSourceFields(fieldTypes, DBType,
                               s.PositionDecimals.size() == s.FieldNames.size()
                                   ? s.PositionDecimals
                                   : std::vector<TTableStruct::TDecimalSize>{});
  return Command->Execute();
}

bool TNewTableCreator::Execute() {
  if (!Factory) throw Exception("TNewTableCreator.Execute: no database");
  TCreateTableParts parts;
  parts.Build(*Factory);
  // The parts are local, so the dialog is destroyed on return; its table name is copied out first.
  const bool created = parts.Command->Execute();
  TableName = parts.Command->GetTableName();
  return created;
}
