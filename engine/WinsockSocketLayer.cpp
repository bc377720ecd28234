/*
 * Implements the SocketLayer seam over Winsock. Each method converts the opaque SocketHandle and
 * NotifyTarget to SOCKET and HWND, makes one Winsock call, and on failure most of them store
 * WSAGetLastError in m_lastError for LastError to report. Readiness is not polled: WSAAsyncSelect
 * posts WM_SOCKET_NOTIFY to the owner's window. Startup must succeed before the other calls, and
 * each successful Startup is owed one Cleanup.
 */
#include "WinsockSocketLayer.h"

#include "SocketPlatform.h"
#include "TestRun.h"

namespace {

SOCKET ToSocket(SocketHandle socket)
{
    return static_cast<SOCKET>(socket);
}

HWND ToWindow(NotifyTarget target)
{
    return reinterpret_cast<HWND>(target);
}

} // namespace

bool WinsockSocketLayer::Startup()
{
    WSADATA data;
    // Requests Winsock 2.2; the WSADATA details are dropped, and only a zero return counts as
    // success.
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void WinsockSocketLayer::Cleanup()
{
    WSACleanup();
}

SocketHandle WinsockSocketLayer::OpenUdp()
{
    const SOCKET socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (socket == INVALID_SOCKET) {
        m_lastError = WSAGetLastError();
        return kInvalidSocket;
    }
    return static_cast<SocketHandle>(socket);
}

bool WinsockSocketLayer::Bind(SocketHandle socket, std::uint16_t localPort)
{
    // Address 0 asks for every local interface.
    const sockaddr_in local = ToSockaddr(Ipv4Endpoint{0, localPort});
    if (::bind(ToSocket(socket), reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR) {
        m_lastError = WSAGetLastError();
        return false;
    }
    return true;
}

int WinsockSocketLayer::SendTo(SocketHandle socket, std::span<const std::uint8_t> data, const Ipv4Endpoint& to)
{
    const sockaddr_in destination = ToSockaddr(to);
    const int sent =
        ::sendto(ToSocket(socket), reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()), 0,
                 reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    if (sent == SOCKET_ERROR) {
        m_lastError = WSAGetLastError();
        return kSocketError;
    }
    return sent;
}

int WinsockSocketLayer::ReceiveFrom(SocketHandle socket, std::span<std::uint8_t> buffer, Ipv4Endpoint& from)
{
    sockaddr_in sender;
    std::memset(&sender, 0, sizeof sender);
    // senderLength goes in as the buffer size, and recvfrom overwrites it with the size of the
    // address it wrote.
    int senderLength = sizeof sender;
    const int received =
        ::recvfrom(ToSocket(socket), reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0,
                   reinterpret_cast<sockaddr*>(&sender), &senderLength);
    // from is filled even when recvfrom fails, so a failed read yields the zeroed sockaddr rather
    // than stale data.
    from = FromSockaddr(sender);
    if (received == SOCKET_ERROR) {
        m_lastError = WSAGetLastError();
        return kSocketError;
    }
    return received;
}

void WinsockSocketLayer::Close(SocketHandle socket)
{
    closesocket(ToSocket(socket));
}

bool WinsockSocketLayer::LocalAddressText(std::string& text)
{
    char name[260] = {};
    if (gethostname(name, sizeof name) == SOCKET_ERROR)
        return false;
    const hostent* host = gethostbyname(name);
    // Only the host's first address is used, and only when the host's addresses are IPv4.
    if (host == nullptr || host->h_addr_list == nullptr || host->h_addr_list[0] == nullptr ||
        host->h_addrtype != AF_INET)
        return false;
    in_addr address;
    std::memcpy(&address, host->h_addr_list[0], sizeof address);
    // ntohl puts the network-order address in host order, the form FormatDottedIpv4 takes.
    text = FormatDottedIpv4(ntohl(address.s_addr));
    return true;
}

bool WinsockSocketLayer::StartReadNotify(SocketHandle socket, NotifyTarget target)
{
    // Only FD_READ is asked for. The window gets the socket in wParam and the event in the low
    // word of lParam, which is what TestRun::OnSocketNotify reads. WSAAsyncSelect also makes the
    // socket non-blocking.
    if (WSAAsyncSelect(ToSocket(socket), ToWindow(target), WM_SOCKET_NOTIFY, FD_READ) == SOCKET_ERROR) {
        m_lastError = WSAGetLastError();
        return false;
    }
    return true;
}

void WinsockSocketLayer::StopReadNotify(SocketHandle socket, NotifyTarget target)
{
    // A zero message and a zero event mask cancel notifications; the socket stays non-blocking.
    WSAAsyncSelect(ToSocket(socket), ToWindow(target), 0, 0);
}
