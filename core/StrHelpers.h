#pragma once
// Text helpers used throughout the program. Positions and lengths count bytes; comparisons are
// case-sensitive. The regular-expression helpers use Perl syntax and compile each pattern once.
#include "platform/rtl/StringList.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Clears List; trims Text; then, while Separator occurs, adds the text before its first
// occurrence and drops that text with the separator's first character; finally adds the rest.
// (With a separator of several characters the others stay at the start of the next piece.)
void SplitStr(std::string_view text, std::string_view separator, platform::rtl::StringList& list);
// SplitStr's pieces as a vector.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);
std::string JoinText(const std::vector<std::string>& list, std::string_view separator);
// Non-overlapping occurrences of SubStr in S; 0 for an empty SubStr.
int CountSubStr(std::string_view subStr, std::string_view s);
bool ContainsSubStr(std::string_view s, std::string_view subStr);
// The text after / before the first occurrence of SubStr; empty when it does not occur.
std::string StrAfter(std::string_view s, std::string_view subStr);
std::string StrBefore(std::string_view s, std::string_view subStr);
std::string StrBetween(std::string_view s, std::string_view startMark, std::string_view endMark);
std::string PadLeftStr(std::string_view s, int width, char padChar);
// Every CR and every LF becomes one space.
std::string ReplaceLineBreaks(std::string_view s);
std::string RightChars(std::string_view s, int count);
std::string DropRightChars(std::string_view s, int count);
std::string RemoveTrailingChar(std::string_view s, char ch);
// S when it is at most MaxLen long, else its first HeadLen and last TailLen bytes joined by
// "   ......   ". The cuts move to UTF-8 character boundaries, so no character is split.
std::string AbbreviateMiddle(std::string_view s, int maxLen, int headLen, int tailLen);
std::string ByteToHex(std::uint8_t b);
std::string StrToHex(const std::vector<std::uint8_t>& bytes);
std::string StrToHex(std::string_view bytes);

// The whole first match of Pattern in Text; empty when Text is empty or nothing matches.
std::string RegExprFirstMatch(std::string_view text, std::string_view pattern);
// Clears List; adds group 1 of every successive match.
void RegExprGroupMatches(std::string_view text, std::string_view pattern, platform::rtl::StringList& list);
// Clears List; adds groups 1..n of the first match.
void RegExprSubMatches(std::string_view text, std::string_view pattern, platform::rtl::StringList& list);
