// URLs typed by users or found in session files: the local file name taken from one must stay a
// plain name in the target folder, and the form shown in logs must not keep the user part or
// the query.
#include "platform/http/HttpClient.h"
#include "source/FileDownloader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string url(reinterpret_cast<const char*>(data), size);
  std::string name = ExtractUrlFileName(url);
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
      name[0] == '.')
    std::abort();
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) std::abort();
  std::string shown = platform::http::UrlForDisplay(url);
  if (shown.find('?') != std::string::npos || shown.find('#') != std::string::npos) std::abort();
  if (shown.size() > url.size()) std::abort();
  return 0;
}
