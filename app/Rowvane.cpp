/*
 * Both members go through AppHooks: each calls its hook when one is set, else leaves the factory
 * unchanged or returns null.
 */
#include "app/Rowvane.h"

#include "app/AppHooks.h"

void TRowvane::CreateSessionObjectFactory() {
  if (AppHooks().NewRowvaneSessionObjectFactory)
    SessionObjectFactory = AppHooks().NewRowvaneSessionObjectFactory();
}

TLoadOptionDlg* TRowvane::ShowLoadOptionDlg() {
  return AppHooks().NewLoadOptionDlg ? AppHooks().NewLoadOptionDlg() : nullptr;
}
