#pragma once
#include "platform/rtl/Exception.h"

namespace platform::ssh {

// Any failure of the SSH layer: connect, server key, authentication, forwarding.
class SshError : public Exception {
public:
  using Exception::Exception;
};

// The server's key was refused: unknown and not accepted, or different from the stored one.
class SshHostKeyError : public SshError {
public:
  using SshError::SshError;
};

// The server refused the user name and password.
class SshAuthError : public SshError {
public:
  using SshError::SshError;
};

} // namespace platform::ssh
