#pragma once
// A private configuration folder for the whole test run (set before any test runs) and a fresh
// scratch folder per test.
#include <string>

// A new empty folder (with a trailing '/') under the run's temporary folder.
std::string NewScratchDir();
std::string ReadAll(const std::string& FileName);
void WriteAll(const std::string& FileName, const std::string& Text);
