#pragma once
// A TCP proxy on 127.0.0.1 in front of a server, for the tests of a network that goes silent: it
// forwards both ways until Stall, and from then on forwards nothing and reads nothing (new
// connections are left unanswered too), as a network that drops every packet. The program on the
// other side sees a server that neither takes its requests nor answers them.
//
// StallAfterCommit goes silent at a chosen moment of the MySQL protocol instead: the next COMMIT
// that a client sends (a COM_QUERY packet of that text) still reaches the server, and then the
// proxy falls silent, so that the server commits and its answer never arrives.
//
// HoldNextTransaction delays one connection, as a slow network path does: the next START
// TRANSACTION that a client sends, and whatever that client sends after it, waits in the proxy
// until Release, while the other connections go on.
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <set>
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
  // The next START TRANSACTION a client sends is held, with all that client sends after it.
  void HoldNextTransaction() {
    HoldArmed = true;
    Poke();
  }
  // Whether a START TRANSACTION is held.
  bool Holding() const { return HeldClient >= 0; }
  // What the held client sent goes on to the server, and so does all it sends from now on.
  void Release() {
    ReleaseAsked = true;
    Poke();
  }
  // The server's ids of the connections taken so far (from the server's greeting), in order.
  std::vector<long> ServerIds() {
    std::lock_guard<std::mutex> L(IdsMutex);
    return Ids;
  }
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
    if (HeldClient == A || HeldClient == B) HeldClient = -1;
    Greeted.erase(A);
    Greeted.erase(B);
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
  // Whether a client packet's payload is the query Query, in capitals (COM_QUERY is 3).
  static bool IsQuery(const std::string& Payload, const std::string& Query) {
    if (Payload.size() < 2 || Payload[0] != 3) return false;
    std::string Text = Payload.substr(1);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == ';'))
      Text.pop_back();
    for (auto& C : Text)
      C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    return Text == Query;
  }
  // The server's greeting, the first packet on a connection: protocol 10, the server's version
  // ending in a zero byte, then the connection's id in 4 bytes, lowest first.
  void NoteGreeting(const char* Data, size_t Size) {
    const std::string P(Data, Size);
    if (P.size() < 5 || P[4] != 10) return;
    const size_t End = P.find('\0', 5);
    if (End == std::string::npos || P.size() < End + 5) return;
    long Id = 0;
    for (int I = 3; I >= 0; --I)
      Id = Id << 8 | static_cast<unsigned char>(P[End + 1 + static_cast<size_t>(I)]);
    std::lock_guard<std::mutex> L(IdsMutex);
    Ids.push_back(Id);
  }
  // What a client sent, forwarded packet by packet (3 bytes of length, 1 of sequence, the
  // payload), so that the proxy can fall silent right after a COMMIT. A packet still incomplete
  // waits for the rest of it.
  void ForwardFromClient(int A, const char* Data, size_t Size) {
    std::string& Buf = FromClient[A];
    Buf.append(Data, Size);
    if (HeldClient == A) return;
    size_t At = 0;
    while (Buf.size() - At >= 4) {
      const size_t Len = static_cast<unsigned char>(Buf[At]) | static_cast<unsigned char>(Buf[At + 1]) << 8 |
                         static_cast<unsigned char>(Buf[At + 2]) << 16;
      if (Buf.size() - At < 4 + Len) break;
      if (HoldArmed && IsQuery(Buf.substr(At + 4, Len), "START TRANSACTION")) {
        HoldArmed = false;
        HeldClient = A;
        break;
      }
      const bool Commit = CommitArmed && IsQuery(Buf.substr(At + 4, Len), "COMMIT");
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
      if (ReleaseAsked.exchange(false) && HeldClient >= 0) {
        const int A = HeldClient;
        HeldClient = -1;
        if (Peer.count(A)) ForwardFromClient(A, "", 0);
      }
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
        if (FromClient.count(A)) {
          ForwardFromClient(A, Buf, static_cast<size_t>(N));
        } else {
          if (Greeted.insert(A).second) NoteGreeting(Buf, static_cast<size_t>(N));
          SendAll(Peer[A], Buf, static_cast<size_t>(N));
        }
      }
    }
  }

  std::string Host;
  int ServerPortNo = 0;
  int Listener = -1;
  int ListenPort = 0;
  int Wake[2] = {-1, -1};
  std::atomic<bool> Stalled{false}, Quit{false}, CommitArmed{false}, Swallowed{false};
  std::atomic<bool> HoldArmed{false}, ReleaseAsked{false};
  std::atomic<int> HeldClient{-1}; // the client socket whose packets wait for Release
  std::atomic<int> Taken{0};
  std::set<int> Greeted; // server sockets whose greeting was read; only the proxy's thread touches it
  std::mutex IdsMutex;
  std::vector<long> Ids;
  std::map<int, int> Peer; // both directions; only the proxy's thread touches it
  // The bytes of an incomplete packet, per client socket; only the proxy's thread touches it.
  std::map<int, std::string> FromClient;
  std::thread Thread;
};

} // namespace program_run
