#pragma once
class TUniConnection;
class TSSHConnection;

// Opens the tunnel to the connection's server port and points the connection at its local
// end ("127.0.0.1" and the port actually bound).
void OpenTunnelInFront(TUniConnection& connection, TSSHConnection& tunnel);
