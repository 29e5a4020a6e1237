/*
 * Opens the package as an archive under the given limits and leaves the search and extraction to
 * Archive::Extract.
 */
#include "platform/zip/UnzipToStream.h"

bool UnzipToStream(std::string_view package, std::string_view entryName, std::string& dest,
                   const platform::zip::ZipLimits& limits) {
  platform::zip::Archive archive(package, limits);
  return archive.Extract(entryName, dest);
}
