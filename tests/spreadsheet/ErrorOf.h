#pragma once
// The message of the workbook error that an action raises, "no error" when it raises none.
#include <functional>
#include <string>

#include "spreadsheet/SpreadsheetError.h"

inline std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ESpreadsheet& e) {
    return e.what();
  }
  return "no error";
}
