#pragma once
// Errors raised by the data-access layer: the text is the server's or the library's own message,
// so callers can show it as it is and add the statement text in front.
#include "platform/rtl/Exception.h"

#include <string>

class EDatabaseError : public Exception {
public:
  explicit EDatabaseError(const std::string& msg, int errorCode = 0) : Exception(msg), ErrorCode(errorCode) {}
  // The native error number of the provider (MySQL error number, SQLite result code), 0 when none.
  int ErrorCode = 0;
};
