#pragma once
// The maker's web service (version check, error report, download, news and help pages). This
// project has no such service: its address is a setting, conf.ini [App] "WebServiceAddress",
// empty by default, and empty means that nothing ever talks to it (no request is sent, and the
// windows offer nothing that would send one).
#include <string>

inline constexpr const char* WebServiceAddressKey = "WebServiceAddress";

// The configured address with a trailing "/", or empty when none is set or it is not an
// http:// or https:// address.
std::string GetWebServiceAddress();
bool WebServiceConfigured();
// The address + Path ("versioncheck.php"); empty when the service is off.
std::string WebServiceUrl(const std::string& path);
