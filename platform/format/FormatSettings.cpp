/*
 * Supplies one shared default-settings record, built from the member defaults on first use.
 */
#include "platform/format/FormatSettings.h"

const TFormatSettings& DefaultFormatSettings() {
  static const TFormatSettings settings{};
  return settings;
}
