#include "core/WebService.h"

#include "core/AppSettings.h"
#include "platform/rtl/StrUtils.h"

std::string GetWebServiceAddress() {
  std::string address = platform::rtl::Trim(ReadAppSetting(WebServiceAddressKey));
  const std::string lower = platform::rtl::LowerCase(address);
  // Anything else (a file, a command) is not a web service; treat it as not configured.
  if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) return {};
  if (address.back() != '/') address += '/';
  return address;
}

bool WebServiceConfigured() {
  return !GetWebServiceAddress().empty();
}

std::string WebServiceUrl(const std::string& path) {
  const std::string address = GetWebServiceAddress();
  return address.empty() ? std::string() : address + path;
}
