/*
 * Serves raw HTTP for tests on a free loopback port. An acceptor thread starts one worker thread
 * per connection. Each worker reads the request head and as much body as Content-Length asks for,
 * then counts the method. Under the mutex it looks up the handler by the path without its query,
 * then runs the handler outside the lock. Handlers may be added with On at any time, and a request
 * is routed to whatever is registered when it arrives. The destructor sets Stop, which ends the
 * acceptor and makes each TConnection give up, then joins every thread.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: each path has a handler that writes the raw
// answer to the connection (so that a test can send a short body, stall, or redirect anywhere).
// Every connection is closed after one answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace test_http {

// Method and Path stay empty when the request line has fewer than two spaces. Head includes the
// blank line that ends it.
struct TRequest {
  std::string Method, Path, Head;
  std::string Body; // as long as the request's Content-Length says
};

class TConnection {
public:
  // Stop refers to the server's flag. Serve creates each connection and drops it before the
  // server's threads are joined.
  TConnection(int Fd, const std::atomic<bool>& Stop) : Fd(Fd), Stop(Stop) {}
  // False once the client has gone or the server stops.
  bool Send(const std::string& Bytes) {
    size_t Done = 0;
    while (Done < Bytes.size()) {
      if (Stop) return false;
      // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE.
      // Partial sends are resumed at Done.
      ssize_t N = ::send(Fd, Bytes.data() + Done, Bytes.size() - Done, MSG_NOSIGNAL);
      if (N <= 0) return false;
      Done += static_cast<size_t>(N);
    }
    return true;
  }
  // Waits, in small steps so that a stopping server does not wait for it.
  bool Pause(int Ms) {
    // The wait is rounded down to steps of 10 ms. Pause(25) sleeps 20 ms, and Pause(5) does not
    // sleep at all.
    for (int I = 0; I < Ms / 10 && !Stop; ++I)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !Stop;
  }

private:
  int Fd;
  const std::atomic<bool>& Stop;
};

using THandler = std::function<void(const TRequest&, TConnection&)>;

class TLoopbackServer {
public:
  TLoopbackServer() {
    Listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    A.sin_port = 0;
    if (Listen < 0 || ::bind(Listen, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0 ||
        ::listen(Listen, 16) != 0)
      throw std::runtime_error("cannot listen on 127.0.0.1");
    socklen_t L = sizeof A;
    ::getsockname(Listen, reinterpret_cast<sockaddr*>(&A), &L);
    Port = ntohs(A.sin_port);
    Acceptor = std::thread([this] { AcceptLoop(); });
  }
  ~TLoopbackServer() {
    // Closing the listening socket makes the blocked accept fail, and AcceptLoop then sees Stop
    // and returns.
    Stop = true;
    ::shutdown(Listen, SHUT_RDWR);
    ::close(Listen);
    Acceptor.join();
    // Workers are joined only after the acceptor has finished, so no thread is added to the vector
    // while it is walked.
    for (auto& T : Workers)
      T.join();
  }
  TLoopbackServer(const TLoopbackServer&) = delete;
  TLoopbackServer& operator=(const TLoopbackServer&) = delete;

  // Registering a path that is already there replaces its handler.
  void On(const std::string& Path, THandler H) {
    std::lock_guard<std::mutex> G(Mutex);
    Routes[Path] = std::move(H);
  }
  std::string Url(const std::string& Path) const { return "http://127.0.0.1:" + std::to_string(Port) + Path; }
  // How many requests with this method arrived.
  int Count(const std::string& Method) {
    std::lock_guard<std::mutex> G(Mutex);
    // A method that has never arrived is inserted with count 0, and 0 is returned.
    return Counts[Method];
  }

  // A complete answer: status line, headers, and the body unless the request is a HEAD.
  static std::string Answer(const TRequest& R, const std::string& Status, const std::string& Body,
                            const std::string& Headers = "", bool WithLength = true) {
    std::string S = "HTTP/1.1 " + Status + "\r\nConnection: close\r\n" + Headers;
    // With WithLength false, the client can only find the end of the body when the connection
    // closes. Each string in Headers must end with CRLF. For example, Answer(R, "200 OK", "hi")
    // gives the status line, Connection: close, Content-Length: 2, a blank line, then hi.
    if (WithLength) S += "Content-Length: " + std::to_string(Body.size()) + "\r\n";
    S += "\r\n";
    // A HEAD answer still states the length of the body it leaves out.
    if (R.Method != "HEAD") S += Body;
    return S;
  }

  int Port = 0;

private:
  void AcceptLoop() {
    while (!Stop) {
      int C = ::accept(Listen, nullptr, nullptr);
      if (C < 0) {
        // accept fails once the destructor closes the socket, and the loop ends then. Any other
        // failure just tries again.
        if (Stop) return;
        continue;
      }
      std::lock_guard<std::mutex> G(Mutex);
      Workers.emplace_back([this, C] { Serve(C); });
    }
  }
  void Serve(int C) {
    std::string In;
    char Buf[4096];
    // If the client stops sending before the blank line, In holds only what arrived.
    while (In.find("\r\n\r\n") == std::string::npos) {
      ssize_t N = ::recv(C, Buf, sizeof Buf, 0);
      if (N <= 0) break;
      In.append(Buf, static_cast<size_t>(N));
    }
    TRequest R;
    const size_t HeadEnd = In.find("\r\n\r\n");
    // With no end of head, Head is every byte received and Body stays empty.
    R.Head = In.substr(0, HeadEnd == std::string::npos ? In.size() : HeadEnd + 4);
    if (HeadEnd != std::string::npos) {
      R.Body = In.substr(HeadEnd + 4);
      const size_t Want = ContentLength(R.Head);
      // The loop reads until the body reaches Content-Length or the peer stops sending. For
      // example, with Content-Length: 5 and 3 body bytes in the first read, the loop reads again.
      while (R.Body.size() < Want) {
        ssize_t N = ::recv(C, Buf, sizeof Buf, 0);
        if (N <= 0) break;
        R.Body.append(Buf, static_cast<size_t>(N));
      }
    }
    // For "GET /a?x=1 HTTP/1.1", Method is GET and Path is /a?x=1. The route key is /a.
    size_t Sp1 = In.find(' '), Sp2 = In.find(' ', Sp1 + 1);
    if (Sp1 != std::string::npos && Sp2 != std::string::npos) {
      R.Method = In.substr(0, Sp1);
      R.Path = In.substr(Sp1 + 1, Sp2 - Sp1 - 1);
    }
    THandler H;
    {
      std::lock_guard<std::mutex> G(Mutex);
      // Every request is counted, including ones that get a 404 and ones with an empty method.
      ++Counts[R.Method];
      std::string Key = R.Path.substr(0, R.Path.find('?'));
      auto It = Routes.find(Key);
      // The handler is copied out so it runs without the mutex held. A handler that stalls then
      // does not block other connections, On or Count.
      if (It != Routes.end()) H = It->second;
    }
    TConnection Conn(C, Stop);
    if (H)
      H(R, Conn);
    else
      Conn.Send(Answer(R, "404 Not Found", "missing"));
    ::shutdown(C, SHUT_WR);
    ::close(C);
  }

  // The header name is found in a lower-cased ASCII copy, and the number is parsed from the
  // original at the same offset. The 17 is the length of the CRLF plus "content-length:". strtoul
  // skips spaces after the colon. With no header, the result is 0.
  static size_t ContentLength(const std::string& Head) {
    std::string Lower;
    for (char Ch : Head)
      Lower += static_cast<char>(Ch >= 'A' && Ch <= 'Z' ? Ch - 'A' + 'a' : Ch);
    size_t P = Lower.find("\r\ncontent-length:");
    return P == std::string::npos ? 0 : std::strtoul(Head.c_str() + P + 17, nullptr, 10);
  }

  int Listen = -1;
  std::atomic<bool> Stop{false};
  std::thread Acceptor;
  std::mutex Mutex;
  std::vector<std::thread> Workers;
  std::map<std::string, THandler> Routes;
  std::map<std::string, int> Counts;
};

} // namespace test_http
