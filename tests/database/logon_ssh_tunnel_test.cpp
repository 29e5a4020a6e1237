/*
 * Drives TSSHConnection against a test sshd: its local forwarding port moves past busy ones,
 * listens on loopback and carries the destination's bytes; host keys are asked about through a
 * TSSHHostKeyPrompt, stored in the per-user known hosts file and refused once changed; a wrong
 * password fails without appearing in the error. BusyPort holds a loopback port, FreeRun finds
 * runs of free ones, and Greeting reads what first arrives through a port. Tests needing servers
 * skip through NEED_SSH and NEED_MYSQL, and all of them but the host-key test call TrustServer
 * first so that no prompt is needed.
 */
#include "database/SSHConnection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "logon_test_env.h"
#include "platform/ssh/SshError.h"

using platform::ssh::SshError;
using platform::ssh::SshHostKeyError;

namespace {

// Holds a loopback port as another program would.
class BusyPort {
public:
  explicit BusyPort(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 1) == 0;
  }
  ~BusyPort() { ::close(fd_); }
  bool Ok() const { return ok_; }

private:
  int fd_ = -1;
  bool ok_ = false;
};

// Probes a port by holding it for a moment; it is free again when this returns.
bool PortFree(int port) {
  BusyPort p(port);
  return p.Ok();
}

// A base port with the next n ports free too.
int FreeRun(int n) {
  // Start points differ by process id, stepping by 97 below 64000; for pid 12345 the first base is
  // 31000 + 345 * 8 = 33760. Returns 0 when no run of n free ports is found.
  for (int base = 31000 + (::getpid() % 2000) * 8; base < 64000; base += 97) {
    bool all = true;
    for (int i = 0; i < n && all; ++i)
      all = PortFree(base + i);
    if (all) return base;
  }
  return 0;
}

// The first bytes the destination sends to a new connection through the tunnel's local port.
std::string Greeting(int port) {
  // Connects to the loopback port and makes one recv with a ten-second timeout; returns the bytes
  // of that single read, or empty when the connect fails, nothing arrives or the peer closes.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string got;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    char buf[512];
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n > 0) got.assign(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return got;
}

// Records every text it is shown and gives the same answer each time.
class Prompt : public TSSHHostKeyPrompt {
public:
  explicit Prompt(bool answer) : answer_(answer) {}
  bool ConfirmUnknownKey(const std::string& text) override {
    texts.push_back(text);
    return answer_;
  }
  std::vector<std::string> texts;

private:
  bool answer_;
};

void Configure(TSSHConnection& t, const logon_test::SshServer& s) {
  t.Host = s.Host;
  t.Port = s.Port;
  t.UserName = s.User;
  t.Password = s.Password;
}

class SshTunnelTest : public logon_test::ConfigDirTest {
protected:
  // Accepts the test server's key once, as a window-run logon would.
  void TrustServer(const logon_test::SshServer& s) {
    TSSHConnection t;
    Configure(t, s);
    Prompt yes(true);
    t.SetHostKeyPrompt(&yes);
    t.RemotePort = 9;
    t.LocalPort = FreeRun(1);
    // Opening with a yes prompt stores the server key in the per-user file; the tunnel closes at
    // once.
    t.Open();
    t.Close();
  }
};

} // namespace

TEST_F(SshTunnelTest, AFreshTunnelStartsAtTheFirstPortAndClosedIsHarmless) {
  TSSHConnection t;
  // Defaults: local port 4217, SSH port 22, password authentication; Close on a tunnel never
  // opened raises nothing.
  EXPECT_EQ(t.LocalPort, 4217);
  EXPECT_EQ(t.Port, 22);
  EXPECT_EQ(t.AuthenticationKind, "Password");
  EXPECT_FALSE(t.IsActive());
  t.Close();
  // Accepted keys live in the per-user folder.
  EXPECT_EQ(t.KeyStorageFile().rfind(base_.string() + "/", 0), 0u) << t.KeyStorageFile();
  EXPECT_EQ(std::filesystem::path(t.KeyStorageFile()).filename(), "ssh_known_hosts");
}

TEST_F(SshTunnelTest, SkipsBusyPortsListensOnLoopbackAndCarriesTheDestinationsBytes) {
  NEED_SSH(s);
  NEED_MYSQL(m);
  TrustServer(s);
  const int base = FreeRun(4);
  ASSERT_NE(base, 0);
  // The first two ports of the run are held, so Open has to move on to base + 2.
  BusyPort a(base), b(base + 1);
  ASSERT_TRUE(a.Ok() && b.Ok());

  TSSHConnection t;
  Configure(t, s);
  t.Host = m.Host; // the database as seen from the gateway
  t.RemotePort = m.Port;
  t.LocalPort = base;
  t.Open();
  EXPECT_TRUE(t.IsActive());
  EXPECT_EQ(t.LocalPort, base + 2);
  EXPECT_EQ(test_env::ListeningAddress(base + 2), "0100007F") << "the local end listens on 127.0.0.1 only";
  // The server's greeting: protocol 10, then its version text.
  std::string hello = Greeting(t.LocalPort);
  ASSERT_GT(hello.size(), 5u);
  EXPECT_EQ(hello[4], '\x0a');
  EXPECT_NE(hello.find("MariaDB"), std::string::npos);
  t.Close();
  EXPECT_FALSE(t.IsActive());
  // After Close nothing listens on the local port any more, so nothing is read.
  EXPECT_EQ(Greeting(base + 2), "");
}

TEST_F(SshTunnelTest, ThreeBusyPortsFailTheOpenAndTheNextOpenGoesOn) {
  NEED_SSH(s);
  TrustServer(s);
  const int base = FreeRun(4);
  ASSERT_NE(base, 0);
  TSSHConnection t;
  Configure(t, s);
  t.RemotePort = 9;
  t.LocalPort = base;
  {
    // With three ports held Open fails, leaving LocalPort at base + 3, past those it tried.
    BusyPort a(base), b(base + 1), c(base + 2);
    try {
      t.Open();
      FAIL() << "opened with every port busy";
    } catch (const SshError& e) {
      EXPECT_STREQ(e.what(), "Can not use SSH tunneling: bind listen port error.");
    }
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(t.LocalPort, base + 3);
  }
  t.Open();
  // Once the ports are free, the next Open starts from base + 3 instead of going back to base.
  EXPECT_EQ(t.LocalPort, base + 3);
  EXPECT_TRUE(t.IsActive());
}

TEST_F(SshTunnelTest, ServerKeysAreAskedAboutOnceAndAChangedKeyIsRefused) {
  NEED_SSH(s);
  // Known-hosts entries name the server as "[host]:port".
  const std::string name = "[" + s.Host + "]:" + std::to_string(s.Port);
  TSSHConnection t;
  Configure(t, s);
  t.RemotePort = 9;
  t.LocalPort = FreeRun(3);

  // Command-line run: nobody to ask, an unknown key is refused.
  try {
    t.Open();
    FAIL() << "an unknown key was accepted without asking";
  } catch (const SshHostKeyError& e) {
    EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("SHA256:"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(t.IsActive());

  // The user says no: refused and nothing stored.
  Prompt no(false);
  t.SetHostKeyPrompt(&no);
  EXPECT_THROW(t.Open(), SshHostKeyError);
  ASSERT_EQ(no.texts.size(), 1u);
  // The prompt starts with the fingerprint line and goes on with the key length and the question,
  // the lines joined by CR LF.
  EXPECT_EQ(no.texts[0].rfind("The authenticity of server can not be verified.\r\n"
                              "Fingerprint for the key received from server: SHA256:",
                              0),
            0u)
      << no.texts[0];
  EXPECT_NE(no.texts[0].find(".\r\nKey length: 256 bits.\r\nAre you sure you want to continue connecting?"),
            std::string::npos)
      << no.texts[0];

  // The user says yes: stored under "[host]:port", and later runs need nobody to ask.
  Prompt yes(true);
  t.SetHostKeyPrompt(&yes);
  t.Open();
  EXPECT_TRUE(t.IsActive());
  t.Close();
  // The yes answer stores the key, and the prompt was shown once.
  EXPECT_EQ(yes.texts.size(), 1u);
  std::ifstream in(t.KeyStorageFile());
  std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(stored.rfind(name + " ssh-ed25519 ", 0), 0u) << stored;

  // A new tunnel with no prompt set opens, since the key is now stored.
  TSSHConnection later;
  Configure(later, s);
  later.RemotePort = 9;
  later.LocalPort = FreeRun(3);
  later.Open();
  EXPECT_TRUE(later.IsActive());
  later.Close();

  // Another key under the same name: refused, and the user is not even asked.
  {
    // Replaces the stored entry with another key under the same name.
    std::ofstream out(t.KeyStorageFile(), std::ios::trunc);
    out << name << " ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIBadKeyBadKeyBadKeyBadKeyBadKeyBadKeyBadKey\n";
  }
  Prompt asked(true);
  later.SetHostKeyPrompt(&asked);
  try {
    later.Open();
    FAIL() << "a changed key was accepted";
  } catch (const SshHostKeyError& e) {
    EXPECT_NE(std::string(e.what()).find("has changed"), std::string::npos) << e.what();
  }
  // A changed key is refused without the prompt being shown.
  EXPECT_TRUE(asked.texts.empty());
  EXPECT_FALSE(later.IsActive());
}

TEST_F(SshTunnelTest, ARefusedPasswordFailsWithoutShowingIt) {
  NEED_SSH(s);
  TrustServer(s);
  TSSHConnection t;
  Configure(t, s);
  t.Password = "wrong-" + s.Password;
  t.RemotePort = 9;
  t.LocalPort = FreeRun(3);
  try {
    t.Open();
    FAIL() << "a wrong password was accepted";
  } catch (const platform::ssh::SshAuthError& e) {
    // The error text must not hold the wrong password as a whole.
    EXPECT_EQ(std::string(e.what()).find(t.Password), std::string::npos) << e.what();
  }
  EXPECT_FALSE(t.IsActive());
}
