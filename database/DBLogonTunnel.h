#pragma once
class TUniConnection;
class TSSHConnection;

// Opens the tunnel to the connection's server port and points the connection at its local
// end ("127.0.0.1" and the port actually bound).
void OpenTunnelInFront(TUniConnection& connection, TSSHConnection& tunnel);

// Opens the connection (through the tunnel when one is given and active). A connection that the
// tunnel's SSH server could not forward fails with that reason ("The SSH server ... could not
// reach host:port") instead of the client's lost handshake.
void OpenConnectionThroughTunnel(TUniConnection& connection, TSSHConnection* tunnel);
