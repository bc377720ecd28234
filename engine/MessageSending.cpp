/*
 * Sends protocol messages through the SocketLayer. SendDatagram trims each send to the message's
 * own length field, and the three Send functions build a fixed-size message and succeed only when
 * all N bytes went out.
 */
#include "MessageSending.h"

#include <algorithm>

int SendDatagram(SocketLayer& sockets, SocketHandle socket, ByteView message, const Ipv4Endpoint& to)
{
    // Never more than the buffer holds, whatever the length field claims.
    const std::size_t count = std::min<std::size_t>(ReadMessageLength(message), message.size());
    return sockets.SendTo(socket, message.first(count), to);
}

namespace {

template <std::size_t N>
bool SendWhole(SocketLayer& sockets, SocketHandle socket, const std::array<std::uint8_t, N>& message,
               const Ipv4Endpoint& to)
{
    // The builders write N into the length field, so a full send returns exactly N; kSocketError
    // or a short count gives false.
    return SendDatagram(sockets, socket, message, to) == static_cast<int>(N);
}

} // namespace

bool SendServerTest(SocketLayer& sockets, SocketHandle socket, const Ipv4Endpoint& to)
{
    return SendWhole(sockets, socket, BuildServerTest(), to);
}

bool SendPeerProbe(SocketLayer& sockets, SocketHandle socket, const Ipv4Endpoint& to)
{
    return SendWhole(sockets, socket, BuildPeerProbe(), to);
}

bool SendPeerAck(SocketLayer& sockets, SocketHandle socket, const Ipv4Endpoint& to)
{
    return SendWhole(sockets, socket, BuildPeerAck(), to);
}
