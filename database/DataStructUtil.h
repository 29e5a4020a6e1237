#pragma once
// Small list and name utilities of the import.
#include "platform/rtl/StringList.h"

#include <string>
#include <vector>

// Head (the first MaxLength - Digits characters) + "_" + a counter padded with "0" to Digits - 1
// places; the counter follows a "_<number>" tail that the text already carries, else 1.
std::string MakeUniqueName(const std::string& Text, int MaxLength, int Digits);
void DequoteStrings(platform::rtl::StringList& List, char QuoteChar);
// Every item in double quotes, joined by ",".
std::string JoinQuoted(const std::vector<std::string>& List);
void LowerCaseStrings(platform::rtl::StringList& Dest, const platform::rtl::StringList& Source);
