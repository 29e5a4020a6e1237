#pragma once
// Databases, tables or views were made or dropped (a Create New Table, a create or drop statement
// in an SQL tab): the windows that list them read them again. The main window listens while it
// lives; with no listener nothing happens.
#include <functional>

void NotifySchemaChanged();
// Sets the one listener (an empty function removes it).
void SetSchemaChangedListener(std::function<void()> listener);
