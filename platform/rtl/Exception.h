#pragma once
// The error types of the runtime that every layer raises. The message is the text that users
// and logs see, so callers build it with care.
#include <new>
#include <stdexcept>
#include <string>

// Called first in a handler that turns an exception into an item's failure: want of memory is
// not the item's fault, so it passes on and ends the run with its own exit code.
inline void RethrowIfOutOfMemory(const std::exception& caught) {
  if (dynamic_cast<const std::bad_alloc*>(&caught)) throw;
}

class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& msg) : std::runtime_error(msg) {}
  std::string Message() const { return what(); }
};

// Unwinds without any message being shown (a second application object, a cancelled dialog).
class EAbort : public Exception {
public:
  EAbort() : Exception("Operation aborted") {}
};

// A text that does not convert to a number, date or Boolean.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};

// A file or stream that cannot be opened, read or written.
class EInOutError : public Exception {
public:
  using Exception::Exception;
};

// An index outside a list's bounds.
class EListError : public Exception {
public:
  using Exception::Exception;
};
