/*
 * Gives every caller the same TAppHooks, made on first call.
 */
#include "app/AppHooks.h"

TAppHooks& AppHooks() {
  static TAppHooks hooks;
  return hooks;
}
