/*
 * Holds the installed pump, not owned, and falls back to a static no-op one.
 */
#include "session/MessagePump.h"

namespace {

IMessagePump* Installed = nullptr;

} // namespace

void SetMessagePump(IMessagePump* Pump) {
  Installed = Pump;
}

IMessagePump& GetMessagePump() {
  static TNoMessagePump None;
  return Installed ? *Installed : None;
}
