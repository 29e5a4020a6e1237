#include "session/LoadType.h"

#include "platform/rtl/StrUtils.h"

namespace {
constexpr const char* Names[] = {"Append", "Replace", "Update", "Upsert"};
constexpr int Count = static_cast<int>(sizeof(Names) / sizeof(Names[0]));
} // namespace

const char* LoadTypeName(TLoadType Type) {
  return Names[static_cast<int>(Type)];
}

std::optional<TLoadType> ParseLoadType(std::string_view Text) {
  const std::string T = platform::rtl::Trim(Text);
  for (int I = 0; I < Count; ++I)
    if (T == std::to_string(I) || platform::rtl::SameText(T, Names[I])) return static_cast<TLoadType>(I);
  return std::nullopt;
}

TLoadType LoadTypeOrAppend(std::string_view Text) {
  return ParseLoadType(Text).value_or(TLoadType::Append);
}
