#include "database/DataStructUtil.h"

#include "core/StrHelpers.h"
#include "platform/rtl/StrUtils.h"

std::string MakeUniqueName(const std::string& Text, int MaxLength, int Digits) {
  const size_t HeadLen = static_cast<size_t>(std::max(0, MaxLength - Digits));
  std::string Head = Text.substr(0, HeadLen);
  long long Counter = 1;
  if (Text.size() > HeadLen) {
    std::string Tail = Text.substr(HeadLen);
    std::int64_t N = 0;
    if (Tail[0] == '_' && platform::rtl::TryStrToInt64(Tail.substr(1), N)) Counter = N + 1;
  }
  std::string C = std::to_string(Counter);
  if (static_cast<int>(C.size()) < Digits - 1) C.insert(0, static_cast<size_t>(Digits - 1) - C.size(), '0');
  return Head + "_" + C;
}

void DequoteStrings(platform::rtl::StringList& List, char QuoteChar) {
  for (int I = 0; I < List.Count(); ++I)
    List.Put(I, DequoteStr(List[I], QuoteChar));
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
