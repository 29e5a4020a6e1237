#pragma once
// The reader of the yes/no keys of session files, their logon sections ("TargetDB", "SourceDB")
// and the per-logon files: one spelling for all of them (YesNoValue: 1/0, yes/no, true/false,
// on/off, any letter case), so that a key means the same wherever it stands. A value that is no
// yes/no text is a warning in the run's log, never a silent "no": "UseSSH=ture" must not connect
// without the tunnel unnoticed.
#include "platform/rtl/IniFile.h"

#include <string>

// Missing or empty: Default. Not a yes/no text: Default, and the run's log names the key and
// its value.
bool ReadYesNoKey(const platform::rtl::IniFile& Ini, const std::string& Section, const std::string& Key,
                  bool Default);
