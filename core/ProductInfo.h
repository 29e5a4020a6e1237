#pragma once
// The product's name and version as the about box, the update check and the error report show
// and send them.
#include <string>

inline constexpr const char* ProductName = "Tabulon";
// The version as users read it ("4.5") and in full (major, minor, release, build).
inline constexpr const char* ProductShortVersion = "4.5";
inline constexpr const char* ProductVersion = "4.5.2.220321";
