#pragma once
// A TCP proxy on 127.0.0.1 in front of a server, for the tests of a network that goes silent: it
// forwards both ways until Stall, and from then on forwards nothing and reads nothing (new
// connections are left unanswered too), as a network that drops every packet. The program on the
// other side sees a server that neither takes its requests nor answers them.
//
// StallAfterCommit goes silent at a chosen moment of the MySQL protocol instead: the next COMMIT
// that a client sends (a COM_QUERY packet of that text) still reaches the server, and then the
// proxy falls silent, so that the server commits and its answer never arrives.
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace program_run {

class TStallingProxy {
public:
  TStallingProxy(const std::string& ServerHost, int ServerPort) : Host(ServerHost), ServerPortNo(ServerPort) {
    Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    A.sin_port = 0;
    if (Listener < 0 || ::bind(Listener, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0 ||
        ::listen(Listener, 16) != 0)
      throw std::runtime_error("the proxy cannot listen");
    socklen_t L = sizeof A;
    ::getsockname(Listener, reinterpret_cast<sockaddr*>(&A), &L);
    ListenPort = ntohs(A.sin_port);
    if (::pipe2(Wake, O_CLOEXEC) != 0) throw std::runtime_error("the proxy has no pipe");
    Thread = std::thread([this] { Loop(); });
  }
  ~TStallingProxy() {
    Quit = true;
    Poke();
    Thread.join();
    for (const auto& [A, B] : Peer)
      ::close(A);
    ::close(Listener);
    ::close(Wake[0]);
    ::close(Wake[1]);
  }
  TStallingProxy(const TStallingProxy&) = delete;
  TStallingProxy& operator=(const TStallingProxy&) = delete;

  int Port() const { return ListenPort; }
  // From now on nothing is forwarded or read.
  void Stall() {
    Stalled = true;
    Poke();
  }
  // The next COMMIT a client sends reaches the server, and from then on nothing is forwarded or
  // read: the server's answer to it is lost.
  void StallAfterCommit() {
    CommitArmed = true;
    Poke();
  }
  // Whether a COMMIT went through before the proxy fell silent.
  bool CommitSwallowed() const { return Swallowed; }
  // Connections taken so far.
  int Connections() const { return Taken; }

private:
  void Poke() {
    const char B = 1;
    [[maybe_unused]] ssize_t N = ::write(Wake[1], &B, 1);
  }
  int ConnectServer() {
    const int S = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_port = htons(static_cast<uint16_t>(ServerPortNo));
    ::inet_pton(AF_INET, Host.c_str(), &A.sin_addr);
    if (S >= 0 && ::connect(S, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0) return S;
    if (S >= 0) ::close(S);
    return -1;
  }
  void Drop(int A) {
    const int B = Peer[A];
    Peer.erase(A);
    Peer.erase(B);
    FromClient.erase(A);
    FromClient.erase(B);
    ::close(A);
    ::close(B);
  }
  static bool SendAll(int To, const char* Data, size_t Size) {
    // Blocking writes: the other side reads as fast as it can.
    for (size_t Done = 0; Done < Size;) {
      const ssize_t W = ::write(To, Data + Done, Size - Done);
      if (W <= 0) return false;
      Done += static_cast<size_t>(W);
    }
    return true;
  }
  // Whether a client packet's payload is the query COMMIT (COM_QUERY is 3).
  static bool IsCommit(const std::string& Payload) {
    if (Payload.size() < 7 || Payload[0] != 3) return false;
    std::string Text = Payload.substr(1);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == ';'))
      Text.pop_back();
    for (auto& C : Text)
      C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    return Text == "COMMIT";
  }
  // What a client sent, forwarded packet by packet (3 bytes of length, 1 of sequence, the
  // payload), so that the proxy can fall silent right after a COMMIT. A packet still incomplete
  // waits for the rest of it.
  void ForwardFromClient(int A, const char* Data, size_t Size) {
    std::string& Buf = FromClient[A];
    Buf.append(Data, Size);
    size_t At = 0;
    while (Buf.size() - At >= 4) {
      const size_t Len = static_cast<unsigned char>(Buf[At]) | static_cast<unsigned char>(Buf[At + 1]) << 8 |
                         static_cast<unsigned char>(Buf[At + 2]) << 16;
      if (Buf.size() - At < 4 + Len) break;
      const bool Commit = CommitArmed && IsCommit(Buf.substr(At + 4, Len));
      if (!SendAll(Peer[A], Buf.data() + At, 4 + Len)) break;
      At += 4 + Len;
      if (Commit) {
        Swallowed = true;
        Stalled = true;
        Buf.clear();
        return;
      }
    }
    Buf.erase(0, At);
  }
  void Loop() {
    while (!Quit) {
      std::vector<pollfd> Fds{{Wake[0], POLLIN, 0}};
      if (!Stalled) {
        Fds.push_back({Listener, POLLIN, 0});
        for (const auto& [A, B] : Peer)
          Fds.push_back({A, POLLIN, 0});
      }
      if (::poll(Fds.data(), Fds.size(), 1000) <= 0) continue;
      if (Fds[0].revents) {
        char Buf[64];
        [[maybe_unused]] ssize_t N = ::read(Wake[0], Buf, sizeof Buf);
      }
      if (Stalled) continue;
      for (size_t I = 1; I < Fds.size(); ++I) {
        if (!Fds[I].revents || Stalled) continue;
        if (Fds[I].fd == Listener) {
          const int C = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
          if (C < 0) continue;
          const int S = ConnectServer();
          if (S < 0) {
            ::close(C);
            continue;
          }
          Peer[C] = S;
          Peer[S] = C;
          FromClient[C];
          ++Taken;
          continue;
        }
        const int A = Fds[I].fd;
        if (!Peer.count(A)) continue; // dropped with its peer in this round
        char Buf[65536];
        const ssize_t N = ::read(A, Buf, sizeof Buf);
        if (N <= 0) {
          Drop(A);
          continue;
        }
        if (FromClient.count(A))
          ForwardFromClient(A, Buf, static_cast<size_t>(N));
        else
          SendAll(Peer[A], Buf, static_cast<size_t>(N));
      }
    }
  }

  std::string Host;
  int ServerPortNo = 0;
  int Listener = -1;
  int ListenPort = 0;
  int Wake[2] = {-1, -1};
  std::atomic<bool> Stalled{false}, Quit{false}, CommitArmed{false}, Swallowed{false};
  std::atomic<int> Taken{0};
  std::map<int, int> Peer; // both directions; only the proxy's thread touches it
  // The bytes of an incomplete packet, per client socket; only the proxy's thread touches it.
  std::map<int, std::string> FromClient;
  std::thread Thread;
};

} // namespace program_run
