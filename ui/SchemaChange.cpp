/*
 * Holds one program-wide listener in a function-local static; a notification calls it only when
 * one is set.
 */
#include "ui/SchemaChange.h"

#include <utility>

namespace {

std::function<void()>& Listener() {
  static std::function<void()> listener;
  return listener;
}

} // namespace

void NotifySchemaChanged() {
  if (Listener()) Listener()();
}

void SetSchemaChangedListener(std::function<void()> listener) {
  Listener() = std::move(listener);
}
