#pragma once

// One SO_REUSEPORT UDP socket per worker on the same address and port, with
// a classic BPF program that picks the worker by the sender's address. Every
// group in the process uses the same rule, so one client's request, probe
// and ACK all reach the same worker and its tables need no lock.

#include "FileDescriptor.h"
#include "Ipv4Endpoint.h"

#include <string>
#include <vector>

class UdpSocketGroup {
public:
    // Binds count sockets; error text on failure.
    static std::string Open(const Ipv4Endpoint& local, unsigned count, UdpSocketGroup& group);

    const std::vector<FileDescriptor>& Sockets() const { return m_sockets; }
    int Get(unsigned worker) const { return m_sockets[worker].Get(); }

private:
    std::vector<FileDescriptor> m_sockets;
};

// Whether this kernel lets a socket group steer by the sender's address.
bool ReusePortSteeringWorks();
