/*
 * Opens or creates the file without truncating it, then forces its mode to 0600 through the open
 * descriptor.
 */
#include "database/SecretFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtl/Exception.h"

void ProtectSecretFile(const std::string& fileName) {
  int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw EInOutError("Unable to create file \"" + fileName + "\": " + std::strerror(errno));
  // fchmod is needed because the mode given to open applies only to a newly created file; errno is
  // saved before close can change it.
  int rc = ::fchmod(fd, 0600);
  int err = errno;
  ::close(fd);
  if (rc != 0) throw EInOutError("Unable to protect file \"" + fileName + "\": " + std::strerror(err));
}
