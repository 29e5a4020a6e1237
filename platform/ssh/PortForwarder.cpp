/*
 * Moves bytes between TCP connections accepted on a loopback port and SSH direct-tcpip channels of
 * one connected session. Listen binds the port and Start launches a thread running Run, which
 * alone uses the session until Stop signals the eventfd and joins it. Each accepted connection
 * becomes a Forward owning its socket and channel. Run polls the wake descriptor, the listener,
 * the session socket and every forward socket, copies local bytes into channels, drains channels
 * into sockets and drops forwards whose socket is gone. Channel refusals are kept under a mutex
 * for ChannelFailure.
 */
#include "platform/ssh/PortForwarder.h"

#include <libssh/libssh.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "platform/ssh/Client.h"
#include "platform/ssh/SshError.h"

namespace platform::ssh {

namespace {

// One accepted connection and its channel; destroying it closes both, so removing it from Run's
// vector ends the forward.
struct Forward {
  int Socket = -1;
  ssh_channel Channel = nullptr;
  ~Forward() {
    if (Channel) {
      if (ssh_channel_is_open(Channel)) ssh_channel_close(Channel);
      ssh_channel_free(Channel);
    }
    if (Socket >= 0) ::close(Socket);
  }
};

// Loops over partial sends; MSG_NOSIGNAL turns a peer that has gone into a false result instead of
// a SIGPIPE. EINTR is retried, zero or any other error gives false.
bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// ssh_channel_write may take fewer bytes than given, so the rest is written again; zero or an
// error gives false.
bool WriteChannel(ssh_channel channel, const char* data, size_t size) {
  while (size > 0) {
    int n = ssh_channel_write(channel, data, static_cast<uint32_t>(size));
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

} // namespace

PortForwarder::~PortForwarder() {
  Stop();
}

// Any earlier listener is closed first, so a second call rebinds. On failure listener_ stays -1
// and port_ keeps its old value; for example 70000 is refused before any socket is made.
bool PortForwarder::Listen(int port) {
  CloseListener();
  lastError_.clear();
  if (port <= 0 || port > 65535) {
    lastError_ = "invalid port " + std::to_string(port);
    return false;
  }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    lastError_ = std::strerror(errno);
    return false;
  }
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // never reachable from other machines
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    lastError_ = std::strerror(errno);
    ::close(fd);
    return false;
  }
  listener_ = fd;
  port_ = port;
  return true;
}

void PortForwarder::CloseListener() {
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
}

std::string PortForwarder::ChannelFailure() const {
  platform::rtl::MutexLock lock(failureMutex_);
  return channelFailure_;
}

void PortForwarder::Start(Client& client, const std::string& destHost, int destPort) {
  if (listener_ < 0) throw SshError("SSH port forwarding has no listening port");
  if (!client.IsConnected()) throw SshError("SSH port forwarding needs a connected session");
  if (running_.load()) throw SshError("SSH port forwarding is already running");
  // Stop writes to this descriptor to wake Run out of poll.
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) throw SshError(std::string("Can not start SSH port forwarding: ") + std::strerror(errno));
  client_ = &client;
  destHost_ = destHost;
  destPort_ = destPort;
  {
    platform::rtl::MutexLock lock(failureMutex_);
    channelFailure_.clear();
  }
  // Set before the thread exists so IsActive is true on return; if the thread cannot be created
  // the flag and eventfd are rolled back and Start may be called again.
  running_ = true;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (...) {
    running_ = false;
    ::close(wake_);
    wake_ = -1;
    throw;
  }
}

// Also runs from the destructor when Start never ran. The join comes before the eventfd is closed
// so Run never polls a closed descriptor. The listener is closed too, so the next Start needs a
// new Listen.
void PortForwarder::Stop() {
  if (thread_.joinable()) {
    uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    thread_.join();
  }
  if (wake_ >= 0) ::close(wake_);
  wake_ = -1;
  running_ = false;
  client_ = nullptr;
  CloseListener();
}

void PortForwarder::Run() {
  ssh_session session = client_->Handle();
  std::vector<std::unique_ptr<Forward>> forwards;
  std::vector<char> buffer(64 * 1024);
  std::vector<pollfd> fds;

  // The loop ends when the session disconnects, poll fails other than by EINTR, or Stop signals.
  while (ssh_is_connected(session)) {
    fds.clear();
    fds.push_back({wake_, POLLIN, 0});
    fds.push_back({listener_, POLLIN, 0});
    // The session socket matters only while channels exist; without them nothing would read
    // what the server sends and the poll would spin.
    fds.push_back({forwards.empty() ? -1 : ssh_get_fd(session), POLLIN, 0});
    // Only these forwards have entries at fds[3] on; one accepted below is appended after them and
    // is read from the next round.
    const size_t polled = forwards.size();
    for (const auto& f : forwards)
      fds.push_back({f->Socket, POLLIN, 0});
    // The 500 ms timeout makes the loop check the connection again even when nothing arrives.
    if (::poll(fds.data(), fds.size(), 500) < 0 && errno != EINTR) break;
    if (fds[0].revents) break;

    if (fds[1].revents & POLLIN) {
      sockaddr_in peer{};
      socklen_t len = sizeof peer;
      int s = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
      if (s >= 0) {
        auto f = std::make_unique<Forward>();
        f->Socket = s;
        f->Channel = ssh_channel_new(session);
        // The originator address reported to the server is loopback with the local client's port.
        if (f->Channel && ssh_channel_open_forward(f->Channel, destHost_.c_str(), destPort_, "127.0.0.1",
                                                   ntohs(peer.sin_port)) == SSH_OK) {
          forwards.push_back(std::move(f));
        } else {
          // A refused channel closes the accepted socket: the local client sees the failure, as a
          // connection lost at its start; the reason is kept for the one who asks.
          platform::rtl::MutexLock lock(failureMutex_);
          channelFailure_ = ssh_get_error(session);
          if (channelFailure_.empty()) channelFailure_ = "the channel was refused";
        }
      }
    }

    // Local side to the channel.
    for (size_t i = 0; i < polled; ++i) {
      Forward& f = *forwards[i];
      // A hang-up or error is passed to recv too, whose zero or error then ends the forward.
      if (!(fds[3 + i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::recv(f.Socket, buffer.data(), buffer.size(), 0);
      if (n > 0 && WriteChannel(f.Channel, buffer.data(), static_cast<size_t>(n))) continue;
      // An interrupted recv is retried in the next round.
      if (n < 0 && errno == EINTR) continue;
      // The local client is done: the channel goes with it (closed when the forward ends).
      ssh_channel_send_eof(f.Channel);
      ::close(f.Socket);
      f.Socket = -1;
    }

    // Channels to the local side; reading one channel may buffer data of another, so pass
    // over all of them until none moves anything.
    bool moved = true;
    while (moved) {
      moved = false;
      for (auto& fp : forwards) {
        Forward& f = *fp;
        // Skips forwards whose socket was closed earlier in this round.
        if (f.Socket < 0) continue;
        int n =
            ssh_channel_read_nonblocking(f.Channel, buffer.data(), static_cast<uint32_t>(buffer.size()), 0);
        if (n > 0) {
          moved = true;
          if (!SendAll(f.Socket, buffer.data(), static_cast<size_t>(n))) {
            ::close(f.Socket);
            f.Socket = -1;
          }
        } else if (n == SSH_ERROR || ssh_channel_is_eof(f.Channel) || ssh_channel_is_closed(f.Channel)) {
          ::close(f.Socket);
          f.Socket = -1;
        }
      }
    }
    // Forwards whose local socket is gone are finished.
    std::vector<std::unique_ptr<Forward>> alive;
    for (auto& f : forwards)
      if (f->Socket >= 0) alive.push_back(std::move(f));
    forwards.swap(alive);
  }
  // Every channel is freed here, on the thread that owns the session, before IsActive turns false.
  forwards.clear();
  running_ = false;
}

} // namespace platform::ssh
