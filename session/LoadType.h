#pragma once
// How a load meets the rows already in its table. Sessions and table structures keep the type
// as its name ("Append", "Replace", "Update", "Upsert"); the code that acts on it reads the name
// once into this enum and acts on it in a switch without a default, so that the compiler names
// every place a new type must reach.
#include <optional>
#include <string>
#include <string_view>

// Sessions store the number: a new type goes last, and into LoadTypes.
enum class TLoadType { Append, Replace, Update, Upsert };

// Every type, in the order of their numbers (the wizard's list shows them so).
inline constexpr TLoadType LoadTypes[] = {TLoadType::Append, TLoadType::Replace, TLoadType::Update,
                                          TLoadType::Upsert};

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
