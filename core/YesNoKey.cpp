/*
 * Trims the key's text and maps it through YesNoValue; empty or unrecognised text yields Default.
 */
#include "core/YesNoKey.h"

#include "core/Log.h"
#include "platform/rtl/StrUtils.h"

bool ReadYesNoKey(const platform::rtl::IniFile& Ini, const std::string& Section, const std::string& Key,
                  bool Default) {
  const std::string Value = platform::rtl::Trim(Ini.ReadString(Section, Key, ""));
  if (Value.empty()) return Default;
  if (const auto YesNo = platform::rtl::YesNoValue(Value)) return *YesNo;
  // Unrecognised text is logged, not thrown, so the run goes on with Default.
  LogRunWarning("Session key " + Key + "=" + Value +
                " is not a yes/no value (1/0, yes/no, true/false); taken as " + (Default ? "yes" : "no") +
                ".");
  return Default;
}
