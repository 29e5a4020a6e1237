#pragma once
// Exceptions of the workbook model and of the format readers.
#include "platform/rtl/Exception.h"

#include <string>
#include <utility>

class ESpreadsheet : public Exception {
public:
  using Exception::Exception;
};

class ESpreadsheetReader : public ESpreadsheet {
public:
  using ESpreadsheet::ESpreadsheet;
  ESpreadsheetReader(const std::string& msg, std::string where)
      : ESpreadsheet(msg), Where(std::move(where)) {}
  // The place in the file the error is about ("sheet \"Data\", cell B7"), when the reader knows
  // it; reading a workbook from its file adds it to the message.
  std::string Where;
};

class ESpreadsheetWriter : public ESpreadsheet {
public:
  using ESpreadsheet::ESpreadsheet;
};
