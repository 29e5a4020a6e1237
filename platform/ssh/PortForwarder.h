#pragma once
// A local TCP listener on 127.0.0.1 whose accepted connections travel through an SSH
// session as direct-tcpip channels to one destination host and port.
//
// libssh sessions are not thread-safe, so the forwarder runs one thread that owns the
// session from Start to Stop: it polls the listener, the accepted sockets and the session and
// moves the bytes of every channel. The caller must not touch the client in between.
#include "platform/rtl/ThreadAnnotations.h"

#include <atomic>
#include <string>
#include <thread>

namespace platform::ssh {

class Client;

class PortForwarder {
public:
  PortForwarder() = default;
  ~PortForwarder();
  PortForwarder(const PortForwarder&) = delete;
  PortForwarder& operator=(const PortForwarder&) = delete;

  // Binds and listens on 127.0.0.1:port. False when the port cannot be bound (in use,
  // refused); the reason is in LastError.
  bool Listen(int port);
  // Starts forwarding through the connected client. Needs a successful Listen.
  void Start(Client& client, const std::string& destHost, int destPort);
  // Stops the thread, closes every channel, accepted socket and the listener.
  void Stop();

  bool IsActive() const { return running_.load(); }
  int Port() const { return port_; }
  const std::string& LastError() const { return lastError_; }
  // Why the SSH server refused the last channel to the destination (it cannot reach it:
  // nothing listens there, a firewall); empty while every channel opened. Any thread.
  std::string ChannelFailure() const;

private:
  void Run();
  void CloseListener();

  int listener_ = -1;
  int wake_ = -1;
  int port_ = 0;
  std::string lastError_;
  Client* client_ = nullptr;
  std::string destHost_;
  int destPort_ = 0;
  std::thread thread_;
  std::atomic<bool> running_{false};
  mutable platform::rtl::Mutex failureMutex_;
  std::string channelFailure_ GUARDED_BY(failureMutex_);
};

} // namespace platform::ssh
