#pragma once

// A loopback-only HTTP responder for `GET /metrics`. Hand-written on purpose:
// it answers one fixed page, one connection at a time, with a short read
// timeout, which is smaller to review than an HTTP library's surface.

#include "FileDescriptor.h"
#include "Ipv4Endpoint.h"

#include <functional>
#include <string>

class MetricsHttpServer {
public:
    // Binds the listening socket (before privileges are dropped); error text.
    std::string Open(const Ipv4Endpoint& local);

    // Serves until stopFd becomes readable. page() builds the response body.
    void Run(int stopFd, const std::function<std::string()>& page);

private:
    void ServeOne(int client, const std::function<std::string()>& page);

    FileDescriptor m_listen;
};
