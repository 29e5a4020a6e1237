#pragma once
#include <string>

// Makes sure that a file about to receive a password is readable by its owner only: an
// existing file gets mode 0600, a missing one is created empty with it. Later rewrites keep
// the mode.
void ProtectSecretFile(const std::string& fileName);
