/*
 * Serves one text page over TCP, one connection at a time. Open binds and listens; Run blocks in
 * poll on the listener and a stop descriptor, and handles each accepted client fully in ServeOne
 * before the next accept. ServeOne reads until the end of the request line, chooses a status by
 * prefix, and writes a whole HTTP/1.0 response.
 */
#include "MetricsHttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

std::string MetricsHttpServer::Open(const Ipv4Endpoint& local)
{
    FileDescriptor fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid())
        return std::string("socket: ") + std::strerror(errno);
    const int one = 1;
    // SO_REUSEADDR lets a restart bind the port while old connections are still in TIME_WAIT.
    setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(local.port);
    sa.sin_addr.s_addr = htonl(local.address);
    if (bind(fd.Get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        return "bind metrics " + FormatEndpoint(local) + ": " + std::strerror(errno);
    if (listen(fd.Get(), 16) != 0)
        return std::string("listen: ") + std::strerror(errno);
    m_listen = std::move(fd);
    return {};
}

void MetricsHttpServer::Run(int stopFd, const std::function<std::string()>& page)
{
    pollfd fds[2] = {{m_listen.Get(), POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        // An interrupted poll is retried; any other poll error ends Run.
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        // Stop is checked before the listener, so once it is readable a waiting connection is not
        // served.
        if (fds[1].revents & POLLIN)
            return;
        if (fds[0].revents & POLLIN) {
            FileDescriptor client(accept4(m_listen.Get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (client.Valid())
                ServeOne(client.Get(), page);
        }
    }
}

void MetricsHttpServer::ServeOne(int client, const std::function<std::string()>& page)
{
    // One-second timeouts limit how long a slow client can hold up the single serving loop on each
    // recv or send.
    timeval timeout{1, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    char request[2048];
    std::size_t got = 0;
    // Only the request line matters; read until its end or the buffer is full.
    while (got < sizeof request - 1) {
        const ssize_t r = recv(client, request + got, sizeof request - 1 - got, 0);
        if (r <= 0)
            break;
        got += static_cast<std::size_t>(r);
        if (std::memchr(request, '\n', got))
            break;
    }
    // got stays at most 2047, so the terminator always fits.
    request[got] = '\0';

    std::string status = "404 Not Found";
    std::string body = "not found\n";
    // The trailing space makes the match exact: "GET /metricsx" falls through to 404. A request
    // that does not start with GET gets 405.
    if (std::strncmp(request, "GET /metrics ", 13) == 0 || std::strncmp(request, "GET / ", 6) == 0) {
        status = "200 OK";
        body = page();
    } else if (std::strncmp(request, "GET ", 4) != 0) {
        status = "405 Method Not Allowed";
        body = "only GET\n";
    }
    const std::string response =
        "HTTP/1.0 " + status +
        "\r\nContent-Type: text/plain; version=0.0.4\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    std::size_t sent = 0;
    while (sent < response.size()) {
        const ssize_t w = send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (w <= 0)
            break;
        sent += static_cast<std::size_t>(w);
    }
}
