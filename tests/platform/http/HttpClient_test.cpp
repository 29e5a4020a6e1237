// The HTTP client against a server on 127.0.0.1: statuses, redirects (and the refused ones),
// the body limit, the stall timeout, aborting, and the URL form that logs and messages show.
#include "platform/http/HttpClient.h"
#include "tests/platform/http/LoopbackServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <mutex>

using namespace platform::http;
using test_http::TConnection;
using test_http::TLoopbackServer;
using test_http::TRequest;

namespace {

std::string Fetch(THttpClient& C, const std::string& Url, THttpResponse* Out = nullptr) {
  std::string Body;
  auto R = C.Get(Url, [&](const char* D, size_t N) { Body.append(D, N); });
  if (Out) *Out = R;
  return Body;
}

class HttpClientTest : public ::testing::Test {
protected:
  void SetUp() override {
    S.On("/hello", [](const TRequest& R, TConnection& C) {
      C.Send(TLoopbackServer::Answer(R, "200 OK", "hello world", "X-Test: yes\r\n"));
    });
    S.On("/moved", [this](const TRequest& R, TConnection& C) {
      C.Send(
          TLoopbackServer::Answer(R, "302 Found", "<a>moved</a>", "Location: " + S.Url("/hello") + "\r\n"));
    });
    S.On("/tofile", [](const TRequest& R, TConnection& C) {
      C.Send(TLoopbackServer::Answer(R, "302 Found", "", "Location: file:///etc/hostname\r\n"));
    });
    S.On("/gone", [](const TRequest& R, TConnection& C) {
      C.Send(TLoopbackServer::Answer(R, "410 Gone", "error page body"));
    });
    S.On("/big", [](const TRequest& R, TConnection& C) {
      // No length announced: only counting the bytes can stop it.
      std::string Head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
      if (!C.Send(Head) || R.Method == "HEAD") return;
      std::string Chunk(16 * 1024, 'x');
      for (int I = 0; I < 64 && C.Send(Chunk); ++I) {
      }
    });
    S.On("/stall", [](const TRequest& R, TConnection& C) {
      C.Send("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 100\r\n\r\nabc");
      (void)R;
      C.Pause(10000);
    });
  }
  TLoopbackServer S;
};

TEST_F(HttpClientTest, StatusesAndRedirects) {
  THttpClient C;
  THttpResponse R;
  EXPECT_EQ(Fetch(C, S.Url("/hello"), &R), "hello world");
  EXPECT_EQ(R.StatusCode, 200);
  EXPECT_EQ(R.ContentLength, 11);
  EXPECT_NE(std::find(R.HeaderLines.begin(), R.HeaderLines.end(), "X-Test: yes"), R.HeaderLines.end());

  EXPECT_EQ(Fetch(C, S.Url("/moved"), &R), "hello world") << "a redirect is followed";
  EXPECT_EQ(R.StatusLine, "HTTP/1.1 200 OK") << "the headers are the last answer's";

  R = C.Head(S.Url("/hello"));
  EXPECT_EQ(R.BodyBytes, 0);
  EXPECT_EQ(R.ContentLength, 11);

  std::string Seen;
  try {
    C.Get(S.Url("/gone"), [&](const char* D, size_t N) { Seen.append(D, N); });
    ADD_FAILURE() << "no error";
  } catch (const EHttpError& E) {
    EXPECT_STREQ(E.what(), "HTTP/1.1 410 Gone");
    EXPECT_EQ(E.StatusCode, 410);
  }
  EXPECT_EQ(Seen, "") << "the body of an error answer never reaches the sink";
  EXPECT_THROW(C.Head(S.Url("/missing")), EHttpError);
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreFetched) {
  THttpClient C;
  for (std::string Url : {std::string("file:///etc/hostname"), S.Url("/tofile"),
                          "ftp://127.0.0.1:" + std::to_string(S.Port) + "/x"}) {
    SCOPED_TRACE(Url);
    std::string Seen;
    EXPECT_THROW(C.Get(Url, [&](const char* D, size_t N) { Seen.append(D, N); }), EHttpError);
    EXPECT_EQ(Seen, "");
  }
}

TEST_F(HttpClientTest, BodyLimitStallTimeoutAndAbort) {
  THttpClient C;
  C.Options.MaxBodyBytes = 100 * 1024;
  std::int64_t Received = 0;
  EXPECT_THROW(C.Get(S.Url("/big"), [&](const char*, size_t N) { Received += N; }), EHttpError);
  EXPECT_LE(Received, 100 * 1024) << "never more than the limit reaches the sink";

  C.Options.MaxBodyBytes = 0;
  C.Options.StallTimeoutSec = 1;
  auto Start = std::chrono::steady_clock::now();
  EXPECT_THROW(Fetch(C, S.Url("/stall")), EHttpError);
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(8));

  Received = 0;
  auto R = C.Get(S.Url("/big"), [&](const char*, size_t N) {
    Received += N;
    C.Abort();
  });
  EXPECT_TRUE(R.Aborted);
  EXPECT_LT(Received, 64 * 16 * 1024);
  EXPECT_EQ(Fetch(C, S.Url("/hello")), "hello world") << "the next request starts afresh";
}

TEST(HttpFormTest, FieldsAreEncodedAsFormsDo) {
  const struct {
    std::vector<THttpClient::TFormField> Fields;
    std::string Body;
  } Cases[] = {
      {{{"a", "1"}, {"b", "x y"}}, "a=1&b=x%20y"},
      {{{"msg", "a&b=c\r\n100%"}}, "msg=a%26b%3Dc%0D%0A100%25"},
      {{{"k", "\xC3\xA4~-._"}, {"empty", ""}}, "k=%C3%A4~-._&empty="},
      {{}, ""},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(EncodeFormFields(C.Fields), C.Body);
}

TEST_F(HttpClientTest, FormPostsArriveAsSentAndAnyStatusIsAnAnswer) {
  std::vector<TRequest> Got;
  std::mutex M;
  S.On("/post", [&](const TRequest& R, TConnection& C) {
    {
      std::lock_guard<std::mutex> G(M);
      Got.push_back(R);
    }
    C.Send(TLoopbackServer::Answer(R, "200 OK", "thanks"));
  });
  S.On("/broken", [](const TRequest& R, TConnection& C) {
    C.Send(TLoopbackServer::Answer(R, "500 Internal Server Error", "oops"));
  });
  THttpClient C;
  std::string Body;
  auto R = C.PostForm(S.Url("/post"), {{"app_name", "Tabulon"}, {"msg", "a b&c"}}, &Body);
  EXPECT_EQ(R.StatusCode, 200);
  EXPECT_EQ(Body, "thanks");
  R = C.PostForm(S.Url("/broken"), {{"x", "1"}});
  EXPECT_EQ(R.StatusCode, 500) << "the caller judges the status";
  EXPECT_EQ(R.StatusLine, "HTTP/1.1 500 Internal Server Error");

  const std::string File = ::testing::TempDir() + "shot.jpg";
  {
    std::ofstream Out(File, std::ios::binary);
    Out << std::string("\xFF\xD8picture\0bytes", 16);
  }
  R = C.PostMultipart(S.Url("/post"), {{"msg", "hello"}}, "screenshot", File);
  EXPECT_EQ(R.StatusCode, 200);
  EXPECT_THROW(C.PostMultipart(S.Url("/post"), {}, "screenshot", File + ".missing"), EHttpError);

  std::lock_guard<std::mutex> G(M);
  ASSERT_EQ(Got.size(), 2u) << "the unreadable file was never sent";
  EXPECT_EQ(Got[0].Method, "POST");
  EXPECT_NE(Got[0].Head.find("application/x-www-form-urlencoded"), std::string::npos);
  EXPECT_EQ(Got[0].Body, "app_name=Tabulon&msg=a%20b%26c");
  EXPECT_NE(Got[1].Head.find("multipart/form-data; boundary="), std::string::npos);
  EXPECT_NE(Got[1].Body.find("name=\"msg\"\r\n\r\nhello\r\n"), std::string::npos) << Got[1].Body;
  EXPECT_NE(Got[1].Body.find("name=\"screenshot\"; filename=\"shot.jpg\""), std::string::npos) << Got[1].Body;
  EXPECT_NE(Got[1].Body.find(std::string("\xFF\xD8picture\0bytes", 16)), std::string::npos);
  std::remove(File.c_str());
}

// A listening socket whose accept queue is full drops new connection requests, so a connect to it
// hangs until the client gives up.
TEST(HttpClientConnectTest, AConnectThatHangsTimesOut) {
  int L = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(L, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
  ASSERT_EQ(::listen(L, 0), 0);
  socklen_t Len = sizeof A;
  ::getsockname(L, reinterpret_cast<sockaddr*>(&A), &Len);
  std::vector<int> Fillers;
  for (int I = 0; I < 4; ++I) {
    int F = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(F, reinterpret_cast<sockaddr*>(&A), sizeof A);
    Fillers.push_back(F);
  }
  THttpClient C;
  C.Options.ConnectTimeoutSec = 1;
  auto Start = std::chrono::steady_clock::now();
  EXPECT_THROW(C.Head("http://127.0.0.1:" + std::to_string(ntohs(A.sin_port)) + "/"), EHttpError);
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(10));
  for (int F : Fillers)
    ::close(F);
  ::close(L);
}

TEST(UrlForDisplayTest, CredentialsQueryAndFragmentAreLeftOut) {
  struct Case {
    const char* Url;
    const char* Shown;
  } Cases[] = {
      {"https://user:secret@example.com:8443/a/b.xlsx?token=abc#top", "https://example.com:8443/a/b.xlsx"},
      {"http://example.com/report.xlsx", "http://example.com/report.xlsx"},
      {"http://u@host?x=1", "http://host"},
      {"http://a@b@host/p@q", "http://host/p@q"},
      {"no scheme/path?q", "no scheme/path"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(UrlForDisplay(C.Url), C.Shown) << C.Url;
}

} // namespace
