#include "database/DataStructUtil.h"

#include "core/StrHelpers.h"
#include "platform/rtl/StrUtils.h"

#include <algorithm>

namespace {
// The byte position after the first Count characters of a UTF-8 text (its size when shorter).
size_t CharsEnd(const std::string& Text, size_t Count) {
  size_t I = 0;
  for (size_t N = 0; N < Count && I < Text.size(); ++N) {
    const auto C = static_cast<unsigned char>(Text[I]);
    I += C >= 0xF0 ? 4 : C >= 0xE0 ? 3 : C >= 0xC0 ? 2 : 1;
  }
  return std::min(I, Text.size());
}
} // namespace

std::string MakeUniqueName(const std::string& Text, int MaxLength, int Digits) {
  // Lengths count characters, so that a name is never cut inside a letter of several bytes.
  const size_t HeadEnd = CharsEnd(Text, static_cast<size_t>(std::max(0, MaxLength - Digits)));
  std::string Head = Text.substr(0, HeadEnd);
  long long Counter = 1;
  if (Text.size() > HeadEnd) {
    std::string Tail = Text.substr(HeadEnd);
    std::int64_t N = 0;
    if (Tail[0] == '_' && platform::rtl::TryStrToInt64(Tail.substr(1), N)) Counter = N + 1;
  }
  std::string C = std::to_string(Counter);
  if (static_cast<int>(C.size()) < Digits - 1) C.insert(0, static_cast<size_t>(Digits - 1) - C.size(), '0');
  return Head + "_" + C;
}

void DequoteStrings(platform::rtl::StringList& List, char QuoteChar) {
  for (int I = 0; I < List.Count(); ++I)
    List.Put(I, platform::rtl::DequoteStr(List[I], QuoteChar));
}

std::string JoinQuoted(const std::vector<std::string>& List) {
  std::string R;
  for (size_t I = 0; I < List.size(); ++I) {
    if (I) R += ',';
    R += '"' + List[I] + '"';
  }
  return R;
}

void LowerCaseStrings(platform::rtl::StringList& Dest, const platform::rtl::StringList& Source) {
  Dest.Clear();
  for (int I = 0; I < Source.Count(); ++I)
    Dest.Add(platform::rtl::LowerCase(Source[I]));
}
