/*
 * Fakes a server and a test server as two nonblocking UDP sockets on one loopback address, each on
 * a kernel-chosen port. The constructor binds both and starts the serving thread only if both
 * binds succeed. That thread polls the two sockets with a 20 ms timeout until m_stop is set; the
 * destructor sets the flag, joins the thread, then closes the sockets. Valid server requests and
 * test-server probes are counted and answered according to the mode, and acks are only counted.
 * The counters are atomics because the test thread reads them while the serving thread writes
 * them.
 */
#include "LoopbackResponder.h"

#include "SocketPlatform.h"
#include "TestMessages.h"

#include <poll.h>

namespace {

int BindLoopback(std::uint32_t address, Ipv4Endpoint& bound)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    const sockaddr_in local = ToSockaddr(Ipv4Endpoint{address, 0});
    sockaddr_in actual{};
    socklen_t length = sizeof actual;
    // Port 0 lets the kernel choose; getsockname then reports the chosen port, so callers can aim
    // at it.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&actual), &length) != 0) {
        ::close(fd);
        return -1;
    }
    bound = FromSockaddr(actual);
    return fd;
}

void SendTo(int fd, ByteView bytes, const sockaddr_in& to)
{
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

} // namespace

LoopbackResponder::LoopbackResponder(Mode mode, std::uint32_t address) : m_mode(mode)
{
    m_serverFd = BindLoopback(address, m_server);
    m_testFd = BindLoopback(address, m_testServer);
    if (Ok())
        m_thread = std::thread([this] { Serve(m_stop); });
}

LoopbackResponder::~LoopbackResponder()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_serverFd >= 0)
        ::close(m_serverFd);
    if (m_testFd >= 0)
        ::close(m_testFd);
}

void LoopbackResponder::Serve(const std::atomic<bool>& stop)
{
    while (!stop) {
        pollfd fds[2] = {{m_serverFd, POLLIN, 0}, {m_testFd, POLLIN, 0}};
        // The 20 ms timeout bounds how long the destructor waits for the loop to notice m_stop.
        if (::poll(fds, 2, 20) <= 0)
            continue;
        if (fds[0].revents & POLLIN)
            HandleServer();
        if (fds[1].revents & POLLIN)
            HandleTestServer();
    }
}

void LoopbackResponder::HandleServer()
{
    std::uint8_t buffer[1500];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(m_serverFd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    // Errors and anything other than a test request are dropped without being counted.
    if (n < 0 || ReadMessageType(ByteView(buffer, static_cast<std::size_t>(n))) != MSG_SERVER_TEST)
        return;
    ++m_requests;
    if (m_mode == Mode::SilentServer)
        return;
    // In NoTestServer mode, the reply says no test server is available and carries an empty
    // endpoint.
    const bool available = m_mode != Mode::NoTestServer;
    SendTo(m_serverFd, BuildServerReply(ServerReply{available, available ? m_testServer : Ipv4Endpoint{}}), from);
}

void LoopbackResponder::HandleTestServer()
{
    std::uint8_t buffer[1500];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(m_testFd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0)
        return;
    const ByteView datagram(buffer, static_cast<std::size_t>(n));
    const auto type = ReadMessageType(datagram);
    if (type == MSG_PEER_ACK) {
        ++m_acks;
        return;
    }
    // A probe without the expected pattern is ignored and not counted.
    if (type != MSG_PEER_PROBE || !HasPeerProbePattern(datagram))
        return;
    ++m_probes;
    if (m_mode != Mode::SilentTestServer)
        SendTo(m_testFd, BuildPeerData(), from);
}
