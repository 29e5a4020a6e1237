/*
 * Gathers the options dialog's values from the table creator of a database kind and from the
 * import settings. It writes the user's choices back through those same settings.
 */
#include "database/LoadOptions.h"

#include "database/DBImportSettings.h"
#include "database/DBObjectFactory.h"
#include "database/TableCreator.h"

#include <algorithm>

TLoadOptions TLoadOptions::Read(const std::string& DBType) {
  TLoadOptions Options;
  if (auto Creator = TDBObjectFactory::NewTableCreator(DBType)) {
    Options.FieldTypes = Creator->DataTypes;
    const auto& T = Options.FieldTypes;
    // The creator's default is offered only when it is among the creator's own types, so the
    // dialog never preselects a type it does not list.
    if (std::find(T.begin(), T.end(), Creator->DefaultDataType) != T.end())
      Options.DefaultFieldType = Creator->DefaultDataType;
  }
  Options.DecimalSeparator = std::string(1, TDBImportSettings::DecimalSeparator());
  return Options;
}

void TLoadOptions::Save(const std::string& FieldType, const std::string& SeparatorText) {
  // The field type is stored as given, even when it is empty.
  TDBImportSettings::DefaultFieldType() = FieldType;
  if (!SeparatorText.empty()) TDBImportSettings::DecimalSeparator() = SeparatorText[0];
  TDBImportSettings::Save();
}
