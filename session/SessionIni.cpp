#include "session/SessionIni.h"

#include "platform/rtl/IniFile.h"

struct TSessionIni::TImpl {
  explicit TImpl(const std::string& FileName) : Ini(FileName) { Ini.CacheUpdates = true; }
  platform::rtl::IniFile Ini;
};

TSessionIni::TSessionIni(const std::string& FileName) : Impl(std::make_unique<TImpl>(FileName)) {}
TSessionIni::~TSessionIni() = default;

std::string TSessionIni::ReadString(const std::string& Section, const std::string& Key,
                                    const std::string& Default) {
  std::string Value = Impl->Ini.ReadString(Section, Key, Default);
  return Value.empty() ? Default : Value;
}

int TSessionIni::ReadInteger(const std::string& Section, const std::string& Key, int Default) {
  return Impl->Ini.ReadInteger(Section, Key, Default);
}

bool TSessionIni::ReadBool(const std::string& Section, const std::string& Key, bool Default) {
  return Impl->Ini.ReadBool(Section, Key, Default);
}

void TSessionIni::WriteString(const std::string& Section, const std::string& Key, const std::string& Value) {
  Impl->Ini.WriteString(Section, Key, Value);
}

void TSessionIni::WriteInteger(const std::string& Section, const std::string& Key, int Value) {
  Impl->Ini.WriteInteger(Section, Key, Value);
}

void TSessionIni::WriteBool(const std::string& Section, const std::string& Key, bool Value) {
  Impl->Ini.WriteBool(Section, Key, Value);
}

void TSessionIni::UpdateFile() {
  Impl->Ini.UpdateFile();
}
