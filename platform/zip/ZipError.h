#pragma once
// Raised for a package that is not a readable zip archive, an entry that cannot be
// decompressed, and an entry or archive that inflates beyond its budget.
#include "platform/rtl/Exception.h"

namespace platform::zip {

class EZipError : public Exception {
public:
  using Exception::Exception;
};

} // namespace platform::zip
