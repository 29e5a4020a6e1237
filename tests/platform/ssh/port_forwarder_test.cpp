/*
 * Tests the SSH client and PortForwarder. The listener checks run everywhere: it binds to loopback
 * only, and it reports busy ports and ports out of range. Authentication failures and forwarding
 * through a live session need a test sshd and skip without one. The helpers open loopback sockets,
 * find a free port, run an echo server and send data while reading the reply. A forwarder must
 * Listen first; Start then hands it a connected Client and a target host and port, and Stop closes
 * the listener while the Client stays connected.
 */
#include "platform/ssh/PortForwarder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/ssh/Client.h"
#include "platform/ssh/SshError.h"
#include "tests/support/TestEnv.h"

using namespace platform::ssh;

namespace {

// The sshd of tools/sshd-test-server.sh, or nothing when it is not running outside CI.
bool SshServer(ConnectOptions& o) {
  const test_env::SshServer s = test_env::ReadSshServer();
  // A false return makes NEED_SSH skip the test.
  if (!test_env::ServerConfigured(!s.Host.empty(), "TABULON_TEST_SSH_*")) return false;
  o.Host = s.Host;
  o.Port = s.Port;
  o.User = s.User;
  o.Password = s.Password;
  return true;
}

// The options variable is declared in the test's own scope, so the test body can use it after the
// skip check.
#define NEED_SSH(o)                                                                                          \
  ConnectOptions o;                                                                                          \
  if (!SshServer(o))                                                                                         \
  GTEST_SKIP() << "no test sshd: start tools/sshd-test-server.sh and export TABULON_TEST_SSH_*"

// Returns -1 when nothing listens on the port, which the check after Stop relies on.
int Connect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Listens on an ephemeral loopback port; each connection gets back what it sends.
class EchoServer {
public:
  EchoServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 8);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    // Binding to port 0 lets the kernel choose a port, and getsockname reads that choice back.
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        int c = ::accept(fd_, nullptr, nullptr);
        // accept fails once the destructor shuts the listening socket down, and that ends this
        // loop.
        if (c < 0) return;
        workers_.emplace_back([c] {
          char buf[8192];
          ssize_t n;
          while ((n = ::recv(c, buf, sizeof buf, 0)) > 0)
            ::send(c, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
          ::close(c);
        });
      }
    });
  }
  ~EchoServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // The accept thread is joined first, so no worker can be added while the workers are being
    // joined.
    thread_.join();
    for (auto& w : workers_)
      w.join();
  }
  int Port() const { return port_; }

private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::vector<std::thread> workers_;
};

// Finds a port the kernel has free by binding to 0 and reading the choice back, then releases it
// for the test to bind.
int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

std::string RoundTrip(int fd, const std::string& data) {
  size_t sent = 0;
  std::string got;
  // Send in pieces and read as we go, so neither side's buffers fill up.
  std::vector<char> buf(65536);
  while (got.size() < data.size()) {
    if (sent < data.size()) {
      size_t n = std::min<size_t>(16384, data.size() - sent);
      // A short or failed send stops the exchange and returns whatever came back so far.
      if (::send(fd, data.data() + sent, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) break;
      sent += n;
    }
    // While data is still to be sent, the read does not block, so sending goes on; once all is
    // sent, it blocks until the echo arrives. A return of 0 means the peer closed and ends the
    // loop.
    ssize_t r = ::recv(fd, buf.data(), buf.size(), sent < data.size() ? MSG_DONTWAIT : 0);
    if (r == 0) break;
    if (r > 0) got.append(buf.data(), static_cast<size_t>(r));
  }
  return got;
}

} // namespace

TEST(PortForwarderTest, ListensOnLoopbackOnlyAndReportsABusyPort) {
  int port = FreePort();
  PortForwarder a;
  ASSERT_TRUE(a.Listen(port)) << a.LastError();
  EXPECT_EQ(test_env::ListeningAddress(port), "0100007F"); // 127.0.0.1, not 0.0.0.0
  PortForwarder b;
  EXPECT_FALSE(b.Listen(port));
  EXPECT_FALSE(b.LastError().empty());
  // Ports 0 and 70000 lie outside the usable range, so both are refused.
  EXPECT_FALSE(b.Listen(0) || b.Listen(70000));
  a.Stop();
  EXPECT_TRUE(b.Listen(port)) << "a stopped forwarder frees its port: " << b.LastError();
}

TEST(SshClientTest, RefusedPasswordAndRefusedKeyLeaveTheClientClosed) {
  NEED_SSH(o);
  Client client;
  ConnectOptions wrong = o;
  wrong.Password = "not-" + o.Password;
  try {
    client.Connect(wrong, nullptr);
    FAIL() << "a wrong password was accepted";
  } catch (const SshAuthError& e) {
    // The error names the user but must not contain the password.
    EXPECT_EQ(std::string(e.what()).find(wrong.Password), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(o.User), std::string::npos) << e.what();
  }
  EXPECT_FALSE(client.IsConnected());

  // A host-key callback that throws aborts the connection, and its exception reaches the caller.
  EXPECT_THROW(client.Connect(o, [](const HostKey&) { throw SshHostKeyError("refused"); }), SshHostKeyError);
  EXPECT_FALSE(client.IsConnected());

  ConnectOptions nobody = o;
  nobody.Port = FreePort();
  // Nothing listens on a fresh free port, so connecting fails with an SshError.
  EXPECT_THROW(client.Connect(nobody, nullptr), SshError);
}

TEST(SshClientTest, ForwardsConcurrentConnectionsThroughTheSession) {
  NEED_SSH(o);
  HostKey seen;
  Client client;
  client.Connect(o, [&](const HostKey& k) { seen = k; });
  ASSERT_TRUE(client.IsConnected());
  EXPECT_EQ(seen.Type, "ssh-ed25519");
  EXPECT_EQ(seen.Bits, 256);
  EXPECT_EQ(seen.Fingerprint.rfind("SHA256:", 0), 0u) << seen.Fingerprint;
  EXPECT_FALSE(seen.Base64.empty());

  EchoServer echo;
  PortForwarder forwarder;
  int port = FreePort();
  ASSERT_TRUE(forwarder.Listen(port)) << forwarder.LastError();
  forwarder.Start(client, "127.0.0.1", echo.Port());
  EXPECT_TRUE(forwarder.IsActive());

  // Two connections at once, one with a payload far beyond the channel window.
  std::string big(3 * 1024 * 1024, '\0');
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>(i * 7 + i / 4096);
  int c1 = Connect(port), c2 = Connect(port);
  ASSERT_GE(c1, 0);
  ASSERT_GE(c2, 0);
  // c2 stays open while c1 moves 3 MiB, and it still echoes before and afterwards.
  EXPECT_EQ(RoundTrip(c2, "hello"), "hello");
  EXPECT_TRUE(RoundTrip(c1, big) == big);
  EXPECT_EQ(RoundTrip(c2, "again"), "again");
  ::close(c1);
  ::close(c2);

  // A later connection after others ended still works.
  int c3 = Connect(port);
  EXPECT_EQ(RoundTrip(c3, "third"), "third");
  ::close(c3);

  forwarder.Stop();
  EXPECT_FALSE(forwarder.IsActive());
  EXPECT_EQ(Connect(port), -1) << "the listener closes with the forwarder";
  EXPECT_TRUE(client.IsConnected()) << "the session stays with its owner";
  client.Disconnect();
}
