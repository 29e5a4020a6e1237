#pragma once
// The HTTP client of the program, over libcurl: http and https only (also for redirects), TLS
// certificates and host names verified, a connect timeout and a stall timeout, and a limit on
// the size of a body. Bodies stream to a sink as they arrive. URLs never appear in a message
// with their user name, password or query (see UrlForDisplay).
#include "platform/rtl/Exception.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::http {

// A request that failed: no answer, a TLS or protocol failure, an unexpected status (the
// message is the response's status line, "HTTP/1.1 404 Not Found"), or a body over the limit.
class EHttpError : public Exception {
public:
  explicit EHttpError(const std::string& Msg, int Status = 0) : Exception(Msg), StatusCode(Status) {}
  int StatusCode; // the response status; 0 when there was none
};

// A request that was still running when its time limit (THttpOptions::TimeLimitSec) ran out.
class EHttpTimeLimit : public EHttpError {
public:
  using EHttpError::EHttpError;
};

struct THttpOptions {
  long ConnectTimeoutSec = 30;   // at most 30 s are used
  long StallTimeoutSec = 60;     // a transfer that moves no byte for this long fails
  std::int64_t MaxBodyBytes = 0; // 0: no limit
  // A request, however steadily its bytes arrive, fails with EHttpTimeLimit once it has run
  // this long; 0: no limit.
  double TimeLimitSec = 0;
  long MaxRedirects = 10;
  std::string UserAgent; // empty: libcurl sends none
  std::string CaFile;    // trusted certificates in place of the system's; empty: the system's
};

struct THttpResponse {
  int StatusCode = 0;
  std::string StatusLine;               // of the last response, without the line end
  std::vector<std::string> HeaderLines; // of the last response, without line ends
  std::int64_t ContentLength = -1;      // announced length of the last response, -1 when none
  std::int64_t BodyBytes = 0;           // body bytes handed to the sink
  bool Aborted = false;                 // ended early by Abort
};

class THttpClient {
public:
  THttpClient();
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  THttpOptions Options;

  // Receives body bytes in order; may raise, which ends the transfer with that error.
  using TSink = std::function<void(const char* Data, size_t Size)>;

  // A HEAD request; any status other than 200 raises EHttpError.
  THttpResponse Head(const std::string& Url);
  // A GET request whose body goes to Sink; any status other than 200 raises EHttpError before
  // any byte reaches the sink. A transfer ended by Abort returns with Aborted set.
  THttpResponse Get(const std::string& Url, const TSink& Sink);
  // GET of a whole body as text.
  std::string GetText(const std::string& Url);

  // One field of a form post, in the order given.
  struct TFormField {
    std::string Name, Value;
  };
  // POST of the fields as "application/x-www-form-urlencoded" (names and values percent-encoded,
  // pairs joined by "&"). Any answer returns with its status (the body, at most MaxBodyBytes, in
  // Body); only a failed transfer raises.
  THttpResponse PostForm(const std::string& Url, const std::vector<TFormField>& Fields,
                         std::string* Body = nullptr);
  // POST of the fields and one file as "multipart/form-data"; the file's part is named FileField
  // and carries the file's name without its folder. An unreadable file raises before anything
  // is sent.
  THttpResponse PostMultipart(const std::string& Url, const std::vector<TFormField>& Fields,
                              const std::string& FileField, const std::string& FilePath,
                              std::string* Body = nullptr);

  // Ends the transfer under way (from a callback of it, or from another thread); the next
  // request starts afresh.
  void Abort() { AbortFlag = true; }
  // When set: asked during every transfer (at least once a second, on the transfer's thread);
  // true ends it as Abort does. Unlike Abort it is not cleared by a new request, so a stop that
  // came between two requests holds for the next.
  std::function<bool()> StopWhen;

  // The short name of the client, as user-agent texts name it.
  static std::string ShortName();

private:
  struct TRequestSetup;
  THttpResponse Perform(const std::string& Url, bool HeadOnly, const TSink* Sink,
                        const TRequestSetup* Setup = nullptr);
  std::atomic<bool> AbortFlag{false};
};

// Percent-encoding of a form value: letters, digits and "-._~" stay, every other byte becomes
// "%XX" (a space too).
std::string UrlEncode(std::string_view Text);
// The body of a URL-encoded form post.
std::string EncodeFormFields(const std::vector<THttpClient::TFormField>& Fields);

// The URL without user name, password, query and fragment: the form in which a URL is logged
// and shown.
std::string UrlForDisplay(std::string_view Url);

} // namespace platform::http
