// INI text from session files that users hand us: parsing must never crash, and one rewrite
// must reach a fixed point (what we write reads back to the same content).
#include "platform/rtl/IniFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  platform::rtl::IniFile a("");
  a.SetText(text);
  platform::rtl::StringList sections, keys;
  a.ReadSections(sections);
  for (const auto& s : sections) {
    a.ReadSection(s, keys);
    for (const auto& k : keys)
      (void)a.ReadBool(s, k, false);
  }
  a.WriteString("Fuzz", "Key", text.substr(0, 16));
  std::string once = a.Text();
  platform::rtl::IniFile b("");
  b.SetText(once);
  if (b.Text() != once || b.ReadString("fuzz", "key") != a.ReadString("Fuzz", "Key")) std::abort();
  return 0;
}
