#pragma once
// Exceptions of the workbook model and of the format readers.
#include "platform/rtl/Exception.h"

class ESpreadsheet : public Exception {
public:
  using Exception::Exception;
};

class ESpreadsheetReader : public ESpreadsheet {
public:
  using ESpreadsheet::ESpreadsheet;
};

class ESpreadsheetWriter : public ESpreadsheet {
public:
  using ESpreadsheet::ESpreadsheet;
};
