/*
 * Maps each load type to the name sessions keep and to the properties that decide how a load meets
 * the table's rows, and reads a type back from text. Every switch lists each type without a
 * default, so the compiler flags a new type here.
 */
#include "session/LoadType.h"

#include "platform/rtl/StrUtils.h"

const char* LoadTypeName(TLoadType Type) {
  switch (Type) {
  case TLoadType::Append:
    return "Append";
  case TLoadType::Replace:
    return "Replace";
  case TLoadType::Update:
    return "Update";
  case TLoadType::Upsert:
    return "Upsert";
  }
  return "Append"; // not reached: every type is named above
}

bool UsesUpdateKey(TLoadType Type) {
  switch (Type) {
  case TLoadType::Append:
  case TLoadType::Replace:
    return false;
  case TLoadType::Update:
  case TLoadType::Upsert:
    return true;
  }
  // Reached only by a value cast from a number outside the enum.
  return false;
}

bool EmptiesTableFirst(TLoadType Type) {
  switch (Type) {
  case TLoadType::Replace:
    return true;
  case TLoadType::Append:
  case TLoadType::Update:
  case TLoadType::Upsert:
    return false;
  }
  return false;
}

bool ChangesOnlyRowsOfKey(TLoadType Type) {
  switch (Type) {
  case TLoadType::Update:
    return true;
  case TLoadType::Append:
  case TLoadType::Replace:
  case TLoadType::Upsert:
    return false;
  }
  return false;
}

bool UpdatesOrInserts(TLoadType Type) {
  switch (Type) {
  case TLoadType::Upsert:
    return true;
  case TLoadType::Append:
  case TLoadType::Replace:
  case TLoadType::Update:
    return false;
  }
  return false;
}

// Compares the trimmed text with each type's number and name in LoadTypes order: " 2" gives Update
// and "upsert" gives Upsert, while "4" or an empty text gives none.
std::optional<TLoadType> ParseLoadType(std::string_view Text) {
  const std::string T = platform::rtl::Trim(Text);
  for (const TLoadType Type : LoadTypes)
    if (T == std::to_string(static_cast<int>(Type)) || platform::rtl::SameText(T, LoadTypeName(Type)))
      return Type;
  return std::nullopt;
}

// A stored "5" or "Merge" loads as Append instead of failing.
TLoadType LoadTypeOrAppend(std::string_view Text) {
  return ParseLoadType(Text).value_or(TLoadType::Append);
}
