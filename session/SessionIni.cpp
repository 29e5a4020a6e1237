/*
 * Wraps the platform INI object so that every read and write of a session key first notes the key
 * with the innermost live TSessionKeyRecorder. Recorders form a stack through one file-level
 * pointer: each constructor pushes itself and keeps the one it replaced, and each destructor
 * restores that one, so recorders must end in the reverse order of their creation. A TSessionIni
 * built while the innermost recorder has NoWrites gets an empty file name, so nothing it does
 * reaches a file. DetectSessionSection scans a file's raw text for section markers.
 */
#include "session/SessionIni.h"

#include "core/YesNoKey.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StrUtils.h"

#include <cstdint>

namespace {
// The innermost live recorder, or null when none lives; shared by the recorders and by each
// TSessionIni built in this program.
TSessionKeyRecorder* ActiveRecorder = nullptr;

bool WritesSuppressed() {
  return ActiveRecorder && ActiveRecorder->NoWrites;
}
} // namespace

struct TSessionIni::TImpl {
  // Without a file name the INI object neither reads nor writes anything.
  explicit TImpl(const std::string& FileName) : Ini(WritesSuppressed() ? std::string() : FileName) {
    // Updates are cached, so they reach the file through UpdateFile; SaveToFile in SourceOptions
    // calls it after its last write.
    Ini.CacheUpdates = true;
  }
  platform::rtl::IniFile Ini;
};

TSessionIni::TSessionIni(const std::string& FileName) : Impl(std::make_unique<TImpl>(FileName)) {}
TSessionIni::~TSessionIni() = default;

// Pushes this recorder; Outer keeps the previous innermost one so the destructor can restore it.
TSessionKeyRecorder::TSessionKeyRecorder() : Outer(ActiveRecorder) {
  ActiveRecorder = this;
}

TSessionKeyRecorder::~TSessionKeyRecorder() {
  ActiveRecorder = Outer;
}

TSessionKeyRecorder* TSessionKeyRecorder::Active() {
  return ActiveRecorder;
}

void TSessionKeyRecorder::Note(const std::string& Key) {
  // Lower case, so that keys that differ only in letter case are noted once.
  if (ActiveRecorder) ActiveRecorder->Keys.insert(platform::rtl::LowerCase(Key));
}

std::string TSessionIni::ReadString(const std::string& Section, const std::string& Key,
                                    const std::string& Default) {
  TSessionKeyRecorder::Note(Key);
  std::string Value = Impl->Ini.ReadString(Section, Key, Default);
  // An empty stored value gives Default as well: with Default "x", a line "Key=" reads as "x".
  return Value.empty() ? Default : Value;
}

int TSessionIni::ReadInteger(const std::string& Section, const std::string& Key, int Default) {
  TSessionKeyRecorder::Note(Key);
  return Impl->Ini.ReadInteger(Section, Key, Default);
}

bool TSessionIni::ReadBool(const std::string& Section, const std::string& Key, bool Default) {
  TSessionKeyRecorder::Note(Key);
  return ReadYesNoKey(Impl->Ini, Section, Key, Default);
}

void TSessionIni::WriteString(const std::string& Section, const std::string& Key, const std::string& Value) {
  TSessionKeyRecorder::Note(Key);
  Impl->Ini.WriteString(Section, Key, Value);
}

void TSessionIni::WriteInteger(const std::string& Section, const std::string& Key, int Value) {
  TSessionKeyRecorder::Note(Key);
  Impl->Ini.WriteInteger(Section, Key, Value);
}

void TSessionIni::WriteBool(const std::string& Section, const std::string& Key, bool Value) {
  TSessionKeyRecorder::Note(Key);
  Impl->Ini.WriteBool(Section, Key, Value);
}

void TSessionIni::UpdateFile() {
  Impl->Ini.UpdateFile();
}

std::string DetectSessionSection(const std::string& FileName) {
  // The whole file is lowered and searched as plain text, so a marker counts anywhere. A file that
  // holds both "[export]" and "[load]" gives "Load", because the table's order decides, not the
  // position in the file.
  std::string Text = platform::rtl::LowerCase(platform::rtl::ReadFileText(FileName));
  static const char* const Markers[][2] = {{"[load]", "Load"},
                                           {"[unload]", "Unload"},
                                           {"[import]", "Import"},
                                           {"[export]", "Export"},
                                           {"[convert]", "Convert"}};
  for (const auto& M : Markers)
    if (Text.find(M[0]) != std::string::npos) return M[1];
  return "";
}
