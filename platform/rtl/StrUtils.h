#pragma once
// Text helpers of the runtime that every layer needs: ASCII case folding and comparison,
// trimming, replacing, and the runtime's conversions between text, numbers and Booleans.
// Letter case is folded for ASCII letters only; other UTF-8 bytes compare as they are.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::rtl {

char UpCaseChar(char c);
char LowCaseChar(char c);
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);

// True when the texts are equal ignoring ASCII letter case.
bool SameText(std::string_view a, std::string_view b);
// <0, 0, >0 comparing ASCII-case-folded bytes.
int CompareText(std::string_view a, std::string_view b);
// Position of Sub in S ignoring ASCII letter case, or npos.
std::size_t FindText(std::string_view s, std::string_view sub, std::size_t from = 0);
bool StartsText(std::string_view prefix, std::string_view s);
bool EndsText(std::string_view suffix, std::string_view s);

// Removes characters below 33 (spaces and control characters) at both ends, or at one end.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// The runtime's quoted-text extraction: when S starts with Quote, the text up to the next lone
// quote, each doubled quote read as one (the rest of S when no quote closes it); otherwise S.
std::string ExtractQuotedStr(std::string_view s, char quote);
// Dequotes S: a text that starts with Quote loses the quotes and its doubled quotes become
// single; for the double quote and the apostrophe a quote left only at the start or only at
// the end is removed, and a text of exactly two quotes becomes empty.
std::string DequoteStr(std::string_view s, char quote);

// Pattern with every "%s" replaced by Arg: a message with one inserted text.
std::string Format1(std::string_view pattern, std::string_view arg);

// Encloses S in Open and Close, doubling every Close inside (SQL identifier and string quoting).
std::string EncloseText(std::string_view s, char open, char close);

// Replaces every occurrence of From by To (From empty: S unchanged). IgnoreCase folds ASCII case.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to,
                       bool ignoreCase = false);

// The runtime's text-to-Boolean conversion: "True"/"False" in any letter case, or a number
// (any non-zero value is True). Surrounding blanks are not accepted.
bool TryStrToBool(std::string_view s, bool& value);
bool StrToBoolDef(std::string_view s, bool def);
// A yes/no text as the program's INI files and parameters spell it: "1"/"0", "yes"/"no",
// "true"/"false", "on"/"off" in any letter case, or an integer (any non-zero value is yes),
// blanks around it ignored. Nothing for an empty text or any other one: the caller decides
// whether that is a default or a fault to report. Every yes/no key is read through this one.
std::optional<bool> YesNoValue(std::string_view s);
// "-1" for True and "0" for False, as the runtime writes Booleans as text.
std::string BoolToStr(bool b);
// "True" / "False".
std::string BoolToText(bool b);

// Whole-text integer conversion: optional sign and decimal digits, or "$"/"0x" followed by
// hexadecimal digits. Surrounding blanks are not accepted. Out-of-range values fail.
bool TryStrToInt64(std::string_view s, std::int64_t& value);
bool TryStrToInt(std::string_view s, int& value);
int StrToIntDef(std::string_view s, int def);
// The same conversion, raising EConvertError "\"<text>\" is an invalid integer" on failure.
int StrToInt(std::string_view s);
std::int64_t StrToInt64Def(std::string_view s, std::int64_t def);
std::string IntToStr(std::int64_t v);

// True when every byte of S forms well-formed UTF-8.
bool IsValidUtf8(std::string_view s);
// Index of the first byte at or after Pos that starts a UTF-8 character (Pos itself when it does).
std::size_t Utf8CharStart(std::string_view s, std::size_t pos);

} // namespace platform::rtl
