/*
 * Turns a std::type_info into a readable class name: the demangled name, or the raw mangled one
 * when demangling fails, with any namespace prefix cut off.
 */
#include "session/ClassName.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

std::string ClassNameOfType(const std::type_info& Type) {
  int Status = 0;
  // The demangler returns a malloc'd buffer, so std::free releases it.
  std::unique_ptr<char, void (*)(void*)> Name(abi::__cxa_demangle(Type.name(), nullptr, nullptr, &Status),
                                              std::free);
  std::string Result = Status == 0 && Name ? Name.get() : Type.name();
  // Classes of a namespace show their own name only.
  auto Pos = Result.rfind("::");
  // Example: "app::TExcelReader" keeps only "TExcelReader".
  if (Pos != std::string::npos) Result.erase(0, Pos + 2);
  return Result;
}
