#include "PosixSocketLayer.h"

#include "SocketPlatform.h"

#include <linux/errqueue.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>

namespace {

int ToFd(SocketHandle socket)
{
    return static_cast<int>(socket);
}

} // namespace

int PosixSocketLayer::TranslateErrno(int error)
{
    switch (error) {
    case EWOULDBLOCK:
        return kErrorWouldBlock;
    case EMSGSIZE:
        return kErrorMessageTooLong;
    case EADDRINUSE:
        return kErrorAddressInUse;
    case ECONNREFUSED:
    case ECONNRESET:
        return kErrorConnectionReset;
    case EBADF:
    case ENOTSOCK:
        return kErrorNotSocket;
    case EACCES:
        return 10013; // WSAEACCES
    case EADDRNOTAVAIL:
        return 10049; // WSAEADDRNOTAVAIL
    case ENETUNREACH:
        return 10051; // WSAENETUNREACH
    case EHOSTUNREACH:
        return 10065; // WSAEHOSTUNREACH
    case ENOBUFS:
        return 10055; // WSAENOBUFS
    case EMFILE:
        return 10024; // WSAEMFILE
    default:
        return kErrorInvalidArgument;
    }
}

bool PosixSocketLayer::Startup()
{
    ++m_startups;
    return true;
}

void PosixSocketLayer::Cleanup()
{
    if (m_startups > 0)
        --m_startups;
}

SocketHandle PosixSocketLayer::OpenUdp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        m_lastError = TranslateErrno(errno);
        return kInvalidSocket;
    }
    // Without this Linux keeps ICMP errors to itself on an unconnected socket;
    // with it they reach the error queue and the next read, as on Windows.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    return static_cast<SocketHandle>(fd);
}

bool PosixSocketLayer::Bind(SocketHandle socket, std::uint16_t localPort)
{
    const sockaddr_in local = ToSockaddr(Ipv4Endpoint{INADDR_ANY, localPort});
    if (::bind(ToFd(socket), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        m_lastError = TranslateErrno(errno);
        return false;
    }
    return true;
}

int PosixSocketLayer::SendTo(SocketHandle socket, std::span<const std::uint8_t> data, const Ipv4Endpoint& to)
{
    const sockaddr_in destination = ToSockaddr(to);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const ssize_t sent = ::sendto(ToFd(socket), data.data(), data.size(), MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
        if (sent >= 0)
            return static_cast<int>(sent);
        // A pending ICMP error of an earlier datagram is reported by whichever
        // call comes next. Winsock reports it on the read, so the send is made
        // again; the error queue still holds the answer for the read.
        if (errno != ECONNREFUSED)
            break;
    }
    m_lastError = TranslateErrno(errno);
    return kSocketError;
}

bool PosixSocketLayer::TakeQueuedIcmpError(int fd)
{
    bool refused = false;
    for (int i = 0; i < 64; ++i) {
        std::uint8_t payload[64];
        alignas(cmsghdr) std::uint8_t control[512];
        sockaddr_in offender{};
        iovec io{payload, sizeof payload};
        msghdr message{};
        message.msg_name = &offender;
        message.msg_namelen = sizeof offender;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (::recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
            break;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR)
                continue;
            sock_extended_err error;
            std::memcpy(&error, CMSG_DATA(c), sizeof error);
            if (error.ee_origin == SO_EE_ORIGIN_ICMP && error.ee_errno == ECONNREFUSED)
                refused = true;
        }
    }
    return refused;
}

int PosixSocketLayer::ReceiveFrom(SocketHandle socket, std::span<std::uint8_t> buffer, Ipv4Endpoint& from)
{
    const int fd = ToFd(socket);
    sockaddr_in sender{};
    socklen_t senderLength = sizeof sender;
    // MSG_TRUNC makes Linux return the datagram's real size, so that a longer
    // one can be told apart and failed as Winsock does.
    const ssize_t received =
        ::recvfrom(fd, buffer.data(), buffer.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (received >= 0) {
        from = FromSockaddr(sender);
        if (static_cast<std::size_t>(received) > buffer.size()) {
            m_lastError = kErrorMessageTooLong;
            return kSocketError;
        }
        return static_cast<int>(received);
    }
    const int error = errno;
    if (error == ECONNREFUSED) {
        TakeQueuedIcmpError(fd);
        m_lastError = kErrorConnectionReset;
    } else if (error == EWOULDBLOCK && TakeQueuedIcmpError(fd)) {
        // The pending error was taken by a send; the queue still tells.
        m_lastError = kErrorConnectionReset;
    } else {
        m_lastError = TranslateErrno(error);
    }
    return kSocketError;
}

void PosixSocketLayer::Close(SocketHandle socket)
{
    m_watched.erase(socket);
    ::close(ToFd(socket));
}

bool PosixSocketLayer::LocalAddressText(std::string& text)
{
    return LookUpLocalAddressText(text);
}

bool PosixSocketLayer::StartReadNotify(SocketHandle socket, NotifyTarget target)
{
    m_watched[socket] = target;
    return true;
}

void PosixSocketLayer::StopReadNotify(SocketHandle socket, NotifyTarget)
{
    m_watched.erase(socket);
}

std::vector<SocketHandle> PosixSocketLayer::WatchedSockets() const
{
    std::vector<SocketHandle> sockets;
    for (const auto& entry : m_watched)
        sockets.push_back(entry.first);
    return sockets;
}
