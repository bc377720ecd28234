/*
 * Opens a group of UDP sockets that share one address and port, and asks the kernel to spread
 * incoming datagrams among them by sender address. Open first checks the port with a plain bind,
 * then binds count nonblocking SO_REUSEPORT sockets in order, then attaches one steering program
 * to the first socket. Any failure empties the group and returns the error text.
 * ReusePortSteeringWorks lets callers test for kernel support beforehand.
 */
#include "UdpSocketGroup.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/filter.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

int OpenOne(const Ipv4Endpoint& local, std::string& error)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    const int one = 1;
    // Each socket must set SO_REUSEPORT before bind in order to join the port's shared group.
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    const int buffer = 4 * 1024 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    // Our datagrams are at most 13 bytes: with DF set the kernel skips the
    // shared IP ID generator, a hot spot when many cores send at once.
    const int probe = IP_PMTUDISC_PROBE;
    setsockopt(fd, IPPROTO_IP, IP_MTU_DISCOVER, &probe, sizeof probe);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(local.port);
    sa.sin_addr.s_addr = htonl(local.address);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        error = "bind " + FormatEndpoint(local) + ": " + std::strerror(errno);
        // The socket is closed here because it never joins the group.
        close(fd);
        return -1;
    }
    return fd;
}

bool AttachSteering(int fd, unsigned count)
{
    // index = ((source address * golden ratio) >> 16) % count
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<__u32>(SKF_NET_OFF + 12)),
        BPF_STMT(BPF_ALU | BPF_MUL | BPF_K, 0x9E3779B1u),
        BPF_STMT(BPF_ALU | BPF_RSH | BPF_K, 16),
        BPF_STMT(BPF_ALU | BPF_MOD | BPF_K, count),
        BPF_STMT(BPF_RET | BPF_A, 0),
    };
    // The program loads the IPv4 source address at offset 12 of the network header. The kernel
    // takes the result as an index into the group in bind order, so socket i, held by worker i,
    // receives the sources that map to i.
    sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    return setsockopt(fd, SOL_SOCKET, SO_ATTACH_REUSEPORT_CBPF, &program, sizeof program) == 0;
}

// SO_REUSEPORT would let a second daemon of the same user join our group and
// take part of the traffic; a plain bind first makes a taken port an error.
bool PortIsFree(const Ipv4Endpoint& local, std::string& error)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(local.port);
    sa.sin_addr.s_addr = htonl(local.address);
    const bool free = bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
    if (!free)
        error = "bind " + FormatEndpoint(local) + ": " + std::strerror(errno);
    close(fd);
    return free;
}

} // namespace

std::string UdpSocketGroup::Open(const Ipv4Endpoint& local, unsigned count, UdpSocketGroup& group)
{
    group.m_sockets.clear();
    std::string error;
    if (!PortIsFree(local, error))
        return error;
    for (unsigned i = 0; i < count; ++i) {
        const int fd = OpenOne(local, error);
        if (fd < 0) {
            group.m_sockets.clear();
            return error;
        }
        group.m_sockets.emplace_back(fd);
    }
    // Attaching to one socket sets the rule for the whole group, and a single socket needs no
    // rule.
    if (count > 1 && !AttachSteering(group.m_sockets.front().Get(), count)) {
        group.m_sockets.clear();
        return std::string("steering by source address: ") + std::strerror(errno);
    }
    return {};
}

bool ReusePortSteeringWorks()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    // An unbound socket is enough here: attaching the program only tests whether the kernel
    // accepts the option.
    const bool works = AttachSteering(fd, 2);
    close(fd);
    return works;
}
