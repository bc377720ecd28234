#pragma once

// A minimal stand-in for the server and the test server on loopback, for
// tests and the benchmark: the server socket answers MSG_SERVER_TEST with a
// reply naming the test server socket, which answers each probe with
// MSG_PEER_DATA. Each role can be silenced, and the server can say that no
// test server is available.

#include "Ipv4Endpoint.h"

#include <atomic>
#include <cstdint>
#include <thread>

class LoopbackResponder {
public:
    enum class Mode { Pass, NoTestServer, SilentServer, SilentTestServer };

    // Binds both sockets to address (host order, in 127/8) on free ports and
    // starts answering on a thread of its own.
    explicit LoopbackResponder(Mode mode = Mode::Pass, std::uint32_t address = 0x7F000001);
    ~LoopbackResponder();
    LoopbackResponder(const LoopbackResponder&) = delete;
    LoopbackResponder& operator=(const LoopbackResponder&) = delete;

    bool Ok() const { return m_serverFd >= 0 && m_testFd >= 0; }
    Ipv4Endpoint Server() const { return m_server; }
    Ipv4Endpoint TestServer() const { return m_testServer; }

    int Requests() const { return m_requests.load(); }
    int Probes() const { return m_probes.load(); }
    int Acks() const { return m_acks.load(); }

    // Serves in the calling thread until stop becomes true (for a process of its own).
    void Serve(const std::atomic<bool>& stop);

private:
    void HandleServer();
    void HandleTestServer();

    Mode m_mode;
    int m_serverFd = -1;
    int m_testFd = -1;
    Ipv4Endpoint m_server;
    Ipv4Endpoint m_testServer;
    std::atomic<int> m_requests{0};
    std::atomic<int> m_probes{0};
    std::atomic<int> m_acks{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
