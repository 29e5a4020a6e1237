/*
 * Runs HTTP requests over libcurl easy handles: every public request method goes through Perform,
 * which builds a fresh handle, fills a TTransfer with the client's options and stop signals, and
 * passes it to the header, body and progress callbacks. The callbacks record the status line and
 * headers, hand body bytes to the sink once the status has been checked, and end the transfer
 * early when it is stopped, over its size or time limit, or when the sink raised. Perform then
 * turns those flags and libcurl's result code into a returned response or an exception. The free
 * functions percent-encode form fields and strip credentials, query and fragment from URLs for
 * display.
 */
#include "platform/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform::http {

// What a request adds to a plain GET: its own options (a form body) and whether an answer of
// any status is a result rather than an error.
struct THttpClient::TRequestSetup {
  // Called by Perform after the common options and the "Expect:" header list are set, so it may
  // override them; the lambdas stored here capture the caller's locals by reference, which stay
  // valid only during that Perform call.
  std::function<void(CURL*)> Configure;
  // True makes a non-200 body reach the sink and keeps Perform from raising on the status.
  bool AnyStatus = false;
};

namespace {

// curl_global_init runs once per process, on the first client construction, even when several
// threads construct clients at once.
void GlobalInit() {
  static std::once_flag Once;
  std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Drops every trailing CR and LF: "HTTP/1.1 200 OK\r\n" becomes "HTTP/1.1 200 OK".
std::string TrimLineEnd(std::string_view S) {
  while (!S.empty() && (S.back() == '\r' || S.back() == '\n'))
    S.remove_suffix(1);
  return std::string(S);
}

// Per-request state on Perform's stack, shared by the three callbacks and read by Perform after
// curl_easy_perform returns; Abort and Stop point at the client's members.
struct TTransfer {
  THttpClient::TSink const* Sink = nullptr;
  THttpResponse Response;
  std::atomic<bool>* Abort = nullptr;
  const std::function<bool()>* Stop = nullptr;
  // Evaluated on each body chunk, each progress tick and once more by Perform, so StopWhen may be
  // called many times per request.
  bool Stopped() const { return *Abort || (Stop && *Stop && (*Stop)()); }
  // Options.MaxBodyBytes; 0 means no limit.
  std::int64_t Limit = 0;
  bool OverLimit = false;
  // When the request must have ended (TimeLimitSec), and whether it had not.
  std::optional<std::chrono::steady_clock::time_point> Deadline;
  bool OverTime = false;
  CURL* Curl = nullptr;
  bool AnyStatus = false;
  // The status is read once, on the first body chunk, since all headers arrive before the body.
  bool StatusChecked = false;
  bool BadStatus = false;
  // An exception from the sink is held here and rethrown by Perform, so that it never unwinds
  // through libcurl's C frames.
  std::exception_ptr Error;
};

size_t OnHeader(char* Data, size_t Size, size_t Count, void* User) {
  auto& T = *static_cast<TTransfer*>(User);
  std::string Line = TrimLineEnd(std::string_view(Data, Size * Count));
  // rfind with position 0 is a prefix test.
  if (Line.rfind("HTTP/", 0) == 0) {
    // A new response (after a redirect or a 100 Continue): its headers replace the former's.
    T.Response.StatusLine = Line;
    T.Response.HeaderLines.clear();
  } else if (!Line.empty()) {
    T.Response.HeaderLines.push_back(Line);
  }
  // Returning the whole size tells libcurl the line was consumed; any other value would end the
  // transfer.
  return Size * Count;
}

size_t OnBody(char* Data, size_t Size, size_t Count, void* User) {
  auto& T = *static_cast<TTransfer*>(User);
  size_t N = Size * Count;
  // Returning 0 makes curl_easy_perform fail with CURLE_WRITE_ERROR, which Perform reports as an
  // abort because Stopped is still true.
  if (T.Stopped()) return 0;
  // The sink sees the body of a 200 answer only.
  if (!T.StatusChecked) {
    long Status = 0;
    curl_easy_getinfo(T.Curl, CURLINFO_RESPONSE_CODE, &Status);
    T.StatusChecked = true;
    T.BadStatus = Status != 200 && !T.AnyStatus;
  }
  // The write error this causes is not reported as such: Perform skips it because BadStatus is set
  // and raises the status error instead.
  if (T.BadStatus) return 0;
  // With Limit 1000, BodyBytes 900 and a chunk of 200, 1100 exceeds 1000, so none of that chunk
  // reaches the sink and the sink never receives more than Limit bytes.
  if (T.Limit > 0 && T.Response.BodyBytes + static_cast<std::int64_t>(N) > T.Limit) {
    T.OverLimit = true;
    return 0;
  }
  try {
    T.Response.BodyBytes += static_cast<std::int64_t>(N);
    if (T.Sink && *T.Sink) (*T.Sink)(Data, N);
  } catch (...) {
    T.Error = std::current_exception();
    return 0;
  }
  return N;
}

// Called by libcurl at least once a second while the transfer runs, bytes or not.
int OnProgress(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& T = *static_cast<TTransfer*>(User);
  // Returning non-zero makes libcurl stop with CURLE_ABORTED_BY_CALLBACK; since this runs even
  // while no bytes arrive, an Abort from another thread ends a transfer that is only waiting.
  if (T.Stopped()) return 1;
  // steady_clock is unaffected by changes to the wall clock.
  if (T.Deadline && std::chrono::steady_clock::now() >= *T.Deadline) {
    T.OverTime = true;
    return 1;
  }
  return 0;
}

struct TCurlDeleter {
  void operator()(CURL* C) const { curl_easy_cleanup(C); }
};

} // namespace

THttpClient::THttpClient() {
  GlobalInit();
}

THttpClient::~THttpClient() = default;

std::string THttpClient::ShortName() {
  return "libcurl";
}

THttpResponse THttpClient::Perform(const std::string& Url, bool HeadOnly, const TSink* Sink,
                                   const TRequestSetup* Setup) {
  // Cleared first so an Abort meant for the previous request does not stop this one; StopWhen is
  // left as it is.
  AbortFlag = false;
  // The unique_ptr frees the handle on every exit, including the throws below.
  std::unique_ptr<CURL, TCurlDeleter> Curl(curl_easy_init());
  if (!Curl) throw EHttpError("Cannot start an HTTP request");
  CURL* C = Curl.get();
  TTransfer T;
  T.Sink = Sink;
  T.Curl = C;
  T.Abort = &AbortFlag;
  T.Stop = &StopWhen;
  T.Limit = Options.MaxBodyBytes;
  T.AnyStatus = Setup && Setup->AnyStatus;
  // With TimeLimitSec 2.5 the deadline is now plus 2.5 s; the double seconds are converted to
  // steady_clock ticks.
  if (Options.TimeLimitSec > 0)
    T.Deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(Options.TimeLimitSec));
  char ErrBuf[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(C, CURLOPT_URL, Url.c_str());
  // Both the first URL and every redirect target are limited to http and https.
  curl_easy_setopt(C, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(C, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(C, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(C, CURLOPT_MAXREDIRS, Options.MaxRedirects);
  curl_easy_setopt(C, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(C, CURLOPT_SSL_VERIFYHOST, 2L);
  // Clamped to 1..30 s: 0 becomes 1 and 120 becomes 30.
  curl_easy_setopt(C, CURLOPT_CONNECTTIMEOUT, std::clamp(Options.ConnectTimeoutSec, 1L, 30L));
  curl_easy_setopt(C, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // A transfer under 1 byte/s for this many seconds fails with a timeout; the floor of 1 keeps a 0
  // from turning the check off.
  curl_easy_setopt(C, CURLOPT_LOW_SPEED_TIME, std::max(Options.StallTimeoutSec, 1L));
  // No signals are used by libcurl, which is required when requests run on threads other than the
  // main one.
  curl_easy_setopt(C, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(C, CURLOPT_ERRORBUFFER, ErrBuf);
  // Lets libcurl refuse a body whose announced length exceeds the limit before it is downloaded;
  // OnBody covers bodies without an announced length.
  if (Options.MaxBodyBytes > 0)
    curl_easy_setopt(C, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(Options.MaxBodyBytes));
  if (!Options.CaFile.empty()) curl_easy_setopt(C, CURLOPT_CAINFO, Options.CaFile.c_str());
  if (!Options.UserAgent.empty()) curl_easy_setopt(C, CURLOPT_USERAGENT, Options.UserAgent.c_str());
  if (HeadOnly) curl_easy_setopt(C, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(C, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(C, CURLOPT_HEADERDATA, &T);
  curl_easy_setopt(C, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(C, CURLOPT_WRITEDATA, &T);
  curl_easy_setopt(C, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(C, CURLOPT_XFERINFODATA, &T);
  // Must be 0 for OnProgress to be called at all.
  curl_easy_setopt(C, CURLOPT_NOPROGRESS, 0L);
  // A form goes out at once: servers that never answer "100 Continue" would cost a second.
  struct TListDeleter {
    void operator()(curl_slist* L) const { curl_slist_free_all(L); }
  };
  std::unique_ptr<curl_slist, TListDeleter> Headers;
  if (Setup) {
    // An "Expect:" header with no value removes that header from the request.
    Headers.reset(curl_slist_append(nullptr, "Expect:"));
    curl_easy_setopt(C, CURLOPT_HTTPHEADER, Headers.get());
    if (Setup->Configure) Setup->Configure(C);
  }

  // Blocks until the transfer ends; every callback runs on this thread.
  CURLcode Code = curl_easy_perform(C);
  long Status = 0;
  curl_easy_getinfo(C, CURLINFO_RESPONSE_CODE, &Status);
  T.Response.StatusCode = static_cast<int>(Status);
  curl_off_t Length = -1;
  if (curl_easy_getinfo(C, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &Length) == CURLE_OK && Length >= 0)
    T.Response.ContentLength = Length;

  // The order of checks decides the outcome: a sink error, then the time limit, then a stop, then
  // the size limit, then a transport error, and last the status.
  if (T.Error) std::rethrow_exception(T.Error);
  // Checked before the stop so that a timed-out request raises EHttpTimeLimit even if a stop
  // arrived afterwards.
  if (T.OverTime && Code == CURLE_ABORTED_BY_CALLBACK)
    throw EHttpTimeLimit("The request took longer than its time limit", T.Response.StatusCode);
  // A stop seen after the last byte (CURLE_OK) still counts; an aborted response returns without
  // any status check.
  if (T.Stopped() && (Code == CURLE_ABORTED_BY_CALLBACK || Code == CURLE_WRITE_ERROR || Code == CURLE_OK)) {
    T.Response.Aborted = true;
    return T.Response;
  }
  if (T.OverLimit || Code == CURLE_FILESIZE_EXCEEDED)
    throw EHttpError("The response is larger than the limit of " + std::to_string(Options.MaxBodyBytes) +
                         " bytes",
                     T.Response.StatusCode);
  // Gives, for example, libcurl's text for the code followed by ": " and the detail from ErrBuf.
  if (Code != CURLE_OK && !T.BadStatus) {
    std::string Msg = curl_easy_strerror(Code);
    if (ErrBuf[0]) Msg += ": " + TrimLineEnd(ErrBuf);
    throw EHttpError(Msg, T.Response.StatusCode);
  }
  // A HEAD request never reaches OnBody, so its status is checked only here; the message is the
  // status line, or "HTTP status 404" when none was received.
  if (T.Response.StatusCode != 200 && !T.AnyStatus)
    throw EHttpError(T.Response.StatusLine.empty() ? "HTTP status " + std::to_string(T.Response.StatusCode)
                                                   : T.Response.StatusLine,
                     T.Response.StatusCode);
  return T.Response;
}

THttpResponse THttpClient::Head(const std::string& Url) {
  return Perform(Url, true, nullptr);
}

THttpResponse THttpClient::Get(const std::string& Url, const TSink& Sink) {
  return Perform(Url, false, &Sink);
}

// The response is dropped; an aborted transfer returns the text received so far.
std::string THttpClient::GetText(const std::string& Url) {
  std::string Text;
  TSink Append = [&Text](const char* Data, size_t Size) { Text.append(Data, Size); };
  Perform(Url, false, &Append);
  return Text;
}

THttpResponse THttpClient::PostForm(const std::string& Url, const std::vector<TFormField>& Fields,
                                    std::string* Body) {
  // Encoded lives until PostForm returns, so it outlasts the Perform call during which libcurl
  // reads the body from its buffer.
  const std::string Encoded = EncodeFormFields(Fields);
  TRequestSetup Setup;
  Setup.AnyStatus = true;
  Setup.Configure = [&Encoded](CURL* C) {
    curl_easy_setopt(C, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Encoded.size()));
    curl_easy_setopt(C, CURLOPT_POSTFIELDS, Encoded.c_str());
  };
  // With Body null the body is discarded but still counted and held to MaxBodyBytes.
  TSink Append = [Body](const char* Data, size_t Size) {
    if (Body) Body->append(Data, Size);
  };
  return Perform(Url, false, &Append, &Setup);
}

THttpResponse THttpClient::PostMultipart(const std::string& Url, const std::vector<TFormField>& Fields,
                                         const std::string& FileField, const std::string& FilePath,
                                         std::string* Body) {
  // Only tests that the file can be opened now, before any connection is made.
  if (!std::ifstream(FilePath, std::ios::binary)) throw EHttpError("Cannot read the file " + FilePath);
  struct TMimeDeleter {
    void operator()(curl_mime* M) const { curl_mime_free(M); }
  };
  // Declared outside Configure so the MIME data outlives the transfer; it is freed here, after
  // Perform has already freed the handle.
  std::unique_ptr<curl_mime, TMimeDeleter> Mime;
  // "/tmp/a/b.csv" gives "b.csv"; a path with no '/' is used whole.
  std::string FileName =
      FilePath.substr(FilePath.find_last_of('/') == std::string::npos ? 0 : FilePath.find_last_of('/') + 1);
  TRequestSetup Setup;
  Setup.AnyStatus = true;
  Setup.Configure = [&](CURL* C) {
    Mime.reset(curl_mime_init(C));
    for (const auto& F : Fields) {
      curl_mimepart* Part = curl_mime_addpart(Mime.get());
      curl_mime_name(Part, F.Name.c_str());
      curl_mime_data(Part, F.Value.data(), F.Value.size());
    }
    curl_mimepart* Part = curl_mime_addpart(Mime.get());
    curl_mime_name(Part, FileField.c_str());
    curl_mime_filedata(Part, FilePath.c_str());
    curl_mime_filename(Part, FileName.c_str());
    curl_easy_setopt(C, CURLOPT_MIMEPOST, Mime.get());
  };
  TSink Append = [Body](const char* Data, size_t Size) {
    if (Body) Body->append(Data, Size);
  };
  return Perform(Url, false, &Append, &Setup);
}

// "a b/é" becomes "a%20b%2F%C3%A9": each byte outside the unreserved set is encoded on its own,
// high nibble first.
std::string UrlEncode(std::string_view Text) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string Out;
  Out.reserve(Text.size());
  for (unsigned char Ch : Text) {
    if ((Ch >= '0' && Ch <= '9') || (Ch >= 'A' && Ch <= 'Z') || (Ch >= 'a' && Ch <= 'z') || Ch == '-' ||
        Ch == '.' || Ch == '_' || Ch == '~') {
      Out += static_cast<char>(Ch);
    } else {
      Out += '%';
      Out += Hex[Ch >> 4];
      Out += Hex[Ch & 15];
    }
  }
  return Out;
}

// Fields ("q","a b") and ("x","1&2") give "q=a%20b&x=1%262"; an empty list gives "".
std::string EncodeFormFields(const std::vector<THttpClient::TFormField>& Fields) {
  std::string Out;
  for (const auto& F : Fields) {
    if (!Out.empty()) Out += '&';
    Out += UrlEncode(F.Name) + "=" + UrlEncode(F.Value);
  }
  return Out;
}

std::string UrlForDisplay(std::string_view Url) {
  size_t Start = 0;
  size_t Scheme = Url.find("://");
  if (Scheme != std::string_view::npos && Url.find_first_of("/?#") > Scheme) Start = Scheme + 3;
  size_t AuthEnd = Url.find_first_of("/?#", Start);
  if (AuthEnd == std::string_view::npos) AuthEnd = Url.size();
  std::string_view Authority = Url.substr(Start, AuthEnd - Start);
  // The last '@' is used so that a password containing '@' is removed entirely.
  size_t At = Authority.rfind('@');
  if (At != std::string_view::npos) Authority.remove_prefix(At + 1);
  size_t End = Url.find_first_of("?#", AuthEnd);
  if (End == std::string_view::npos) End = Url.size();
  return std::string(Url.substr(0, Start)) + std::string(Authority) +
         std::string(Url.substr(AuthEnd, End - AuthEnd));
}

} // namespace platform::http
