#pragma once
// Logs the target database on and off for the main window and tells whether it is connected.
class TDBObjectFactory;

class TDBFacade {
public:
  TDBObjectFactory* DBObjectFactory = nullptr; // not owned
  void SetDBObjectFactory(TDBObjectFactory* factory) { DBObjectFactory = factory; }
  // Logs off first, then shows the logon dialog; true when connected afterwards.
  bool Logon();
  // True when the connection is closed afterwards.
  bool Logoff();
  bool IsConnected() const;
};
