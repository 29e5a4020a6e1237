#pragma once
// How a load meets the rows already in its table. Sessions and table structures keep the type
// as its name ("Append", "Replace", "Update", "Upsert"); the code that acts on it reads the name
// once into this enum and acts on it in a switch without a default, so that the compiler names
// every place a new type must reach.
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

// Sessions store the number: a new type goes last, and into LoadTypes.
enum class TLoadType { Append, Replace, Update, Upsert };

// Every type, in the order of their numbers (the wizard's list shows them so).
inline constexpr TLoadType LoadTypes[] = {TLoadType::Append, TLoadType::Replace, TLoadType::Update,
                                          TLoadType::Upsert};

// Whether Type is one of the enum's types: the switch without a default makes a new type a
// compile error here first (-Wswitch), and the checks below then hold LoadTypes to the enum.
constexpr bool IsLoadType(TLoadType Type) {
  switch (Type) {
  case TLoadType::Append:
  case TLoadType::Replace:
  case TLoadType::Update:
  case TLoadType::Upsert:
    return true;
  }
  return false;
}
constexpr bool LoadTypesFollowTheNumbers() {
  for (size_t I = 0; I < std::size(LoadTypes); ++I)
    if (static_cast<size_t>(LoadTypes[I]) != I) return false;
  return true;
}
static_assert(LoadTypesFollowTheNumbers(), "LoadTypes lists the types in the order of their numbers");
static_assert(!IsLoadType(static_cast<TLoadType>(std::size(LoadTypes))), "LoadTypes lists every type");

// The type's name as sessions and table structures keep it.
const char* LoadTypeName(TLoadType Type);
// The type a text names: its name in any letter case or its number (0 Append .. 3 Upsert),
// blanks around it ignored; none for any other text, an empty one included.
std::optional<TLoadType> ParseLoadType(std::string_view Text);
// The type of a table structure's text: one that names none loads as Append (rows are inserted).
TLoadType LoadTypeOrAppend(std::string_view Text);
// Update and Upsert find the rows they change by the update key.
bool UsesUpdateKey(TLoadType Type);
// Replace empties the table before its first rows go in.
bool EmptiesTableFirst(TLoadType Type);
// Update changes the table rows of a file row's key and inserts nothing: a file row whose key
// matches no row is left out, one whose key matches several changes them all.
bool ChangesOnlyRowsOfKey(TLoadType Type);
// Upsert updates the row of a file row's key, or inserts the file row when its key matches none.
bool UpdatesOrInserts(TLoadType Type);
