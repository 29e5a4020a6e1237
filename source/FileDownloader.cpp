/*
 * Fetches a URL into a local file with two requests. A HEAD's announced length is checked against
 * the size limit and scales the progress. A GET then writes its chunks through TStreamAdapter into
 * a ".part" file, which is renamed onto the target once the received byte count matches the
 * announced length. The limits come from LoadDownloadSettings and are copied onto the HTTP client
 * for each download; the time limit becomes a deadline, and each request gets only what is left of
 * it. The client polls StopAsked, and any stop or error removes the ".part" file.
 */
#include "source/FileDownloader.h"

#include "core/AppSettings.h"
#include "core/Log.h"
#include "core/Logger.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"
#include "session/ProgressMonitor.h"
#include "session/TimeTexts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <unistd.h>

using platform::http::EHttpError;

TDownloadSettings LoadDownloadSettings() {
  TDownloadSettings S;
  std::int64_t Mb = 0;
  // The upper bound keeps Mb * 1024 * 1024 within int64: "500" gives 524,288,000 bytes, while a
  // missing, non-numeric, zero or negative value keeps the 1 GiB default.
  if (platform::rtl::TryStrToInt64(ReadAppSetting("DownloadSizeLimitMB"), Mb) && Mb > 0 &&
      Mb < (std::int64_t(1) << 40))
    S.MaxBytes = Mb * 1024 * 1024;
  std::int64_t Sec = 0;
  // Below 2^31 the seconds fit even in a 32-bit long.
  if (platform::rtl::TryStrToInt64(ReadAppSetting("DownloadTimeLimitSec"), Sec) && Sec > 0 &&
      Sec < (std::int64_t(1) << 31))
    S.TimeLimitSec = static_cast<long>(Sec);
  return S;
}

TStreamAdapter::TStreamAdapter(std::unique_ptr<TStream> Inner, std::int64_t Expected)
    : InnerStream(std::move(Inner)), ExpectedSize(Expected) {
  // The percentage is measured from position 0, so the inner stream is rewound first.
  InnerStream->SetPosition(0);
}

int64_t TStreamAdapter::Read(void* Buffer, int64_t Count) {
  int64_t N = InnerStream->Read(Buffer, Count);
  // Progress is reported after every read, even one that returned nothing, and the count is passed
  // back unchanged.
  DoProgress();
  return N;
}

int64_t TStreamAdapter::Write(const void* Buffer, int64_t Count) {
  int64_t N = InnerStream->Write(Buffer, Count);
  DoProgress();
  return N;
}

int64_t TStreamAdapter::Seek(int64_t Offset, TSeekOrigin Origin) {
  // Seeking reports no progress.
  return InnerStream->Seek(Offset, Origin);
}

void TStreamAdapter::DoProgress() {
  // Example: 2,000,000 expected bytes at position 500,000 give 25; a position past the expected
  // size still gives 100.
  if (ExpectedSize <= 0)
    Percent = 100;
  else
    Percent = static_cast<int>(std::min<std::int64_t>(100, InnerStream->GetPosition() * 100 / ExpectedSize));
  if (OnProgress) OnProgress(*this, Percent);
}

TFileDownloader::TFileDownloader() : Settings(LoadDownloadSettings()) {
  // The HTTP client polls this during its transfers, which is how Cancel and StopFlag reach a
  // request already under way.
  HttpClient.StopWhen = [this] { return StopAsked(); };
}

void TFileDownloader::Cancel() {
  // The transfers ask for it themselves (HttpClient.StopWhen): one request, once.
  Cancelled = true;
}

void TFileDownloader::DoProgress(TStreamAdapter& Sender, int Percent) {
  // The count is the file stream's position, published through the atomic so another thread can
  // read it.
  BytesReceived = Sender.InnerStream->GetPosition();
  if (ProgressMonitor) ProgressMonitor->ReportProgress(Percent);
}

namespace {

// The first header line that names the length gives it; 0 when none does or it is no number.
std::int64_t AnnouncedLength(const std::vector<std::string>& Lines) {
  for (const auto& L : Lines) {
    std::string Upper = L;
    for (auto& C : Upper)
      C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    // The match ignores case and may sit anywhere in the line. The value is the text after the
    // line's first colon, with spaces and tabs trimmed, so "content-length:  1048576 " gives
    // 1048576.
    if (Upper.find("CONTENT-LENGTH:") == std::string::npos) continue;
    std::string Value = L.substr(L.find(':') + 1);
    Value.erase(0, Value.find_first_not_of(" \t"));
    Value.erase(Value.find_last_not_of(" \t") + 1);
    std::int64_t N = 0;
    return platform::rtl::TryStrToInt64(Value, N) && N > 0 ? N : 0;
  }
  return 0;
}

void ConfigureClient(platform::http::THttpClient& Client, const TDownloadSettings& S) {
  Client.Options.MaxBodyBytes = S.MaxBytes;
  Client.Options.ConnectTimeoutSec = S.ConnectTimeoutSec;
  Client.Options.StallTimeoutSec = S.StallTimeoutSec;
  // This sets the whole limit, and DownloadWithin overwrites it before each request with the time
  // left.
  Client.Options.TimeLimitSec = double(S.TimeLimitSec);
}

} // namespace

bool TFileDownloader::Download(const std::string& Url, const std::string& FileName) {
  // Example: a limit of 1800 seconds puts the deadline 1,800,000 ms after now; a limit of 0 gives
  // 0, which means no deadline.
  const double Deadline = Settings.TimeLimitSec > 0 ? TickMs() + 1000.0 * double(Settings.TimeLimitSec) : 0;
  try {
    return DownloadWithin(Url, FileName, Deadline);
  } catch (const platform::http::EHttpTimeLimit&) {
    throw EHttpError("The download took longer than its time limit of " +
                     std::to_string(Settings.TimeLimitSec) + " seconds (DownloadTimeLimitSec in conf.ini)");
  }
}

// Deadline: the TickMs by which the download (its HEAD and its GET) must have ended; 0: none.
bool TFileDownloader::DownloadWithin(const std::string& Url, const std::string& FileName, double Deadline) {
  // What is left of the time: never 0, which would mean no limit.
  auto Left = [&] { return Deadline > 0 ? std::max(0.001, (Deadline - TickMs()) / 1000.0) : 0.0; };
  // A previous download's cancel and byte count are cleared so they do not carry over.
  Cancelled = false;
  BytesReceived = 0;
  if (ProgressMonitor) ProgressMonitor->Reset();
  ConfigureClient(HttpClient, Settings);
  TLog::GetGlobalLogger()->Info("Download " + platform::http::UrlForDisplay(Url) + " to " + FileName);

  HttpClient.Options.TimeLimitSec = Left();
  const platform::http::THttpResponse Head = HttpClient.Head(Url);
  // A stop during the HEAD ends the download before any file is created or touched.
  if (StopAsked() || Head.Aborted) {
    if (ProgressMonitor) ProgressMonitor->SetInfoText("Download Stopped.");
    return false;
  }
  ContentLength = AnnouncedLength(Head.HeaderLines);
  // An announced body over the limit is refused before any file is made; a body with no announced
  // length is left to the client's MaxBodyBytes.
  if (Settings.MaxBytes > 0 && ContentLength > Settings.MaxBytes)
    throw EHttpError("The response is larger than the limit of " + std::to_string(Settings.MaxBytes) +
                     " bytes");

  // A leftover of an earlier attempt (or a link placed there) is removed, not written through.
  std::string Part = FileName + ".part";
  ::unlink(Part.c_str());
  // With ContentLength 0 (none announced) the adapter reports 100 on each write.
  auto Adapter =
      std::make_unique<TStreamAdapter>(std::make_unique<TFileStream>(Part, fmCreate), ContentLength);
  Adapter->OnProgress = [this](TStreamAdapter& Sender, int Percent) { DoProgress(Sender, Percent); };
  if (ProgressMonitor) {
    // The total is 100 because the adapter reports percentages, not bytes.
    ProgressMonitor->SetTotal(100);
    ProgressMonitor->StartTick = TickMs();
  }

  try {
    HttpClient.Options.TimeLimitSec = Left();
    // Each received chunk goes through the adapter, so every chunk updates BytesReceived and the
    // progress.
    auto Response = HttpClient.Get(
        Url, [&](const char* Data, size_t Size) { Adapter->WriteBuffer(Data, static_cast<int64_t>(Size)); });
    if (StopAsked() || Response.Aborted) {
      // The file is closed before it is removed.
      Adapter.reset();
      ::unlink(Part.c_str());
      if (ProgressMonitor) ProgressMonitor->SetInfoText("Download Stopped.");
      return false;
    }
    // The GET's own length wins, and the HEAD's is used when the GET announces none. Example: GET
    // unknown, HEAD 5000 and 4000 bytes received raise "Download incomplete: 4000 of 5000 bytes
    // received"; with neither announced, no check is made.
    std::int64_t Announced = Response.ContentLength >= 0 ? Response.ContentLength : ContentLength;
    if (Announced > 0 && Response.BodyBytes != Announced)
      throw EHttpError("Download incomplete: " + std::to_string(Response.BodyBytes) + " of " +
                       std::to_string(Announced) + " bytes received");
    // The file is closed here so it can be renamed onto the target.
    Adapter.reset(); // closes the file
    if (!platform::rtl::RenameFile(Part, FileName))
      throw EInOutError("Cannot rename file \"" + Part + "\" to \"" + FileName + "\"");
  } catch (...) {
    Adapter.reset();
    ::unlink(Part.c_str());
    throw;
  }
  if (ProgressMonitor) {
    ProgressMonitor->SetPosition(100);
    ProgressMonitor->SetInfoText("Download Complete.");
  }
  return true;
}

std::string HttpGetText(const std::string& Url) {
  platform::http::THttpClient Client;
  ConfigureClient(Client, LoadDownloadSettings());
  // A fresh client for each call, with the conf.ini limits but no stop check and no progress.
  Client.Options.UserAgent = "Mozilla/5.0 (compatible; " + platform::http::THttpClient::ShortName() + ")";
  return Client.GetText(Url);
}

std::string ExtractUrlFileName(const std::string& Url) {
  std::string Path = Url.substr(0, Url.find_first_of("?#"));
  std::string Raw = Path.substr(Path.rfind('/') == std::string::npos ? 0 : Path.rfind('/') + 1);
  std::string Decoded;
  for (size_t I = 0; I < Raw.size(); ++I) {
    // A "%" is decoded only when two hex digits follow it; otherwise it is kept as it is.
    if (Raw[I] == '%' && I + 2 < Raw.size() && std::isxdigit(static_cast<unsigned char>(Raw[I + 1])) &&
        std::isxdigit(static_cast<unsigned char>(Raw[I + 2]))) {
      Decoded += static_cast<char>(std::stoi(Raw.substr(I + 1, 2), nullptr, 16));
      I += 2;
    } else {
      Decoded += Raw[I];
    }
  }
  // A decoded "/" (or "\") could still name a folder: only the last part is a file name.
  size_t Slash = Decoded.find_last_of("/\\");
  // Example: "..%2F..%2Fetc" decodes to "../../etc", and only "etc" is kept.
  if (Slash != std::string::npos) Decoded.erase(0, Slash + 1);
  std::string Name;
  for (char C : Decoded) {
    if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F) continue;
    // Example: ".config" becomes "config", and "a..b" becomes "a.b".
    if (C == '.' && (Name.empty() || Name.back() == '.')) continue; // no leading dot, no ".."
    Name += C;
  }
  return Name.empty() ? "download" : Name;
}
