#pragma once
// Long work runs on the calling thread; now and then it lets the window system handle its
// queued events (so that a Stop button can act). The window run installs a pump that does so;
// the command-line run keeps the default, which does nothing.
class IMessagePump {
public:
  virtual ~IMessagePump() = default;
  virtual void ProcessMessages() = 0;
};

// The pump of the command-line run.
class TNoMessagePump : public IMessagePump {
public:
  void ProcessMessages() override {}
};

// Installs a pump (not owned); nullptr restores the one that does nothing.
void SetMessagePump(IMessagePump* Pump);
IMessagePump& GetMessagePump();
