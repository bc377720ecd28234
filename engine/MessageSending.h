#pragma once

// Sending the three messages the program sends, through the socket seam.

#include "SocketLayer.h"
#include "TestMessages.h"

// Sends as many bytes of message as its own length field says; the result of
// SendTo (bytes sent or kSocketError).
int SendDatagram(SocketLayer& sockets, SocketHandle socket, ByteView message, const Ipv4Endpoint& to);

// True when the whole message went out; a short send is a failure.
bool SendServerTest(SocketLayer& sockets, SocketHandle socket, const Ipv4Endpoint& to);
bool SendPeerProbe(SocketLayer& sockets, SocketHandle socket, const Ipv4Endpoint& to);
bool SendPeerAck(SocketLayer& sockets, SocketHandle socket, const Ipv4Endpoint& to);
