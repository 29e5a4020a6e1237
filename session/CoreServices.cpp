/*
 * Thin forwarders through which the session layer reaches the core logger, the string helpers, the
 * case conversion and the per-user settings folder.
 */
#include "session/CoreServices.h"

#include "app/core/AppSettings.h"
#include "app/core/Log.h"
#include "app/core/StrHelpers.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"

void LogGlobalDebug(const std::string& Msg) {
  TLog::GetGlobalLogger()->Debug(Msg);
}
void LogCmdlineDebug(const std::string& Msg) {
  TLog::GetLogger("cmdline")->Debug(Msg);
}

std::string StrBeforeText(const std::string& S, const std::string& Sub) {
  return StrBefore(S, Sub);
}
std::string StrAfterText(const std::string& S, const std::string& Sub) {
  return StrAfter(S, Sub);
}

// SplitStr fills a StringList, whose items are returned as a vector.
std::vector<std::string> SplitText(const std::string& Text, const std::string& Separator) {
  platform::rtl::StringList List;
  SplitStr(Text, Separator, List);
  return List.Items();
}

// Separator goes only between items: {"a","b"} with "," gives "a,b", and an empty list gives an
// empty string.
std::string JoinText(const std::vector<std::string>& List, const std::string& Separator) {
  std::string Text;
  for (size_t I = 0; I < List.size(); ++I) {
    if (I) Text += Separator;
    Text += List[I];
  }
  return Text;
}

std::string AbbreviateMiddleText(const std::string& S, int MaxLen, int HeadLen, int TailLen) {
  return AbbreviateMiddle(S, MaxLen, HeadLen, TailLen);
}

std::string AppDataDir() {
  return GetAppDataDir();
}

std::string LowerCaseText(const std::string& S) {
  return platform::rtl::LowerCase(S);
}
