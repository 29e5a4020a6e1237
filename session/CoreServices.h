#pragma once
// The application-core helpers that the session layer uses, in one place.
#include <string>
#include <vector>

// Debug entry on the logger "Global".
void LogGlobalDebug(const std::string& Msg);
// Debug entry on the logger "cmdline".
void LogCmdlineDebug(const std::string& Msg);

std::string StrBeforeText(const std::string& S, const std::string& Sub);
std::string StrAfterText(const std::string& S, const std::string& Sub);
// Trims the text once, then splits it at Separator, keeping empty pieces.
std::vector<std::string> SplitText(const std::string& Text, const std::string& Separator);
std::string JoinText(const std::vector<std::string>& List, const std::string& Separator);
std::string AbbreviateMiddleText(const std::string& S, int MaxLen, int HeadLen, int TailLen);
// The per-user configuration folder with its trailing delimiter.
std::string AppDataDir();
std::string LowerCaseText(const std::string& S);
