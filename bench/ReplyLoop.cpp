// talvora-reply-loop: the least a server of this shape can do, as the
// benchmark's yardstick. One thread per worker on SO_REUSEPORT sockets,
// recvmmsg in, a fixed 13-byte reply to each sender, sendmmsg out; no
// parsing, no limits, no tables.

#include <arpa/inet.h>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned kBatch = 64;

// Runs forever on one socket. It blocks in poll until data is queued, then alternates non-blocking
// recvmmsg batches with sendmmsg replies until the queue is empty. Each reply goes to the sender's
// address in from[], so the receive headers must not be re-armed before the batch is sent.
void Serve(int fd)
{
    static const std::uint8_t reply[13] = {0x00, 0x0D, 0x10, 0x00, 0x13, 0x00, 0x00, 0, 0, 0, 0, 0, 0};
    // About 64 KiB of stack per worker; longer datagrams are cut to 1024 bytes, which does not
    // matter since their content is never read.
    std::uint8_t buffers[kBatch][1024];
    sockaddr_in from[kBatch];
    iovec rxIov[kBatch];
    mmsghdr rx[kBatch];
    iovec txIov[kBatch];
    mmsghdr tx[kBatch];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, -1);
        for (;;) {
            for (unsigned i = 0; i < kBatch; ++i) {
                rxIov[i] = {buffers[i], sizeof buffers[i]};
                rx[i] = {};
                rx[i].msg_hdr.msg_name = &from[i];
                rx[i].msg_hdr.msg_namelen = sizeof from[i];
                rx[i].msg_hdr.msg_iov = &rxIov[i];
                rx[i].msg_hdr.msg_iovlen = 1;
            }
            const int got = recvmmsg(fd, rx, kBatch, MSG_DONTWAIT, nullptr);
            if (got <= 0)
                break;
            for (int i = 0; i < got; ++i) {
                // Every reply shares one static buffer; the cast is needed because iovec takes a
                // non-const pointer, and sendmmsg only reads it.
                txIov[i] = {const_cast<std::uint8_t*>(reply), sizeof reply};
                tx[i] = {};
                tx[i].msg_hdr.msg_name = &from[i];
                tx[i].msg_hdr.msg_namelen = sizeof from[i];
                tx[i].msg_hdr.msg_iov = &txIov[i];
                tx[i].msg_hdr.msg_iovlen = 1;
            }
            for (int sent = 0; sent < got;) {
                const int r = sendmmsg(fd, tx + sent, got - sent, MSG_DONTWAIT);
                // A failed send skips one message and drops that reply, so a full send buffer
                // never stalls the worker.
                sent += r > 0 ? r : 1;
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: talvora-reply-loop ADDR:PORT [WORKERS]\n", stderr);
        return 64;
    }
    const char* colon = std::strrchr(argv[1], ':');
    if (!colon)
        return 64;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(std::atoi(colon + 1)));
    if (inet_pton(AF_INET, std::string(argv[1], static_cast<std::size_t>(colon - argv[1])).c_str(), &sa.sin_addr) != 1)
        return 64;
    // Defaults to one worker per hardware thread.
    const unsigned workers = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : std::thread::hardware_concurrency();
    std::vector<std::thread> threads;
    // Each worker gets its own socket bound to the same address. SO_REUSEPORT, set before bind,
    // lets them share it, and the kernel spreads incoming datagrams among them.
    for (unsigned i = 0; i < workers; ++i) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
        const int buffer = 4 * 1024 * 1024;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        // As in talvora-server: DF set, so no shared IP ID generator.
        const int probe = IP_PMTUDISC_PROBE;
        setsockopt(fd, IPPROTO_IP, IP_MTU_DISCOVER, &probe, sizeof probe);
        if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            std::perror("bind");
            return 1;
        }
        threads.emplace_back(Serve, fd);
    }
    std::fprintf(stderr, "reply-loop: listening with %u workers\n", workers);
    // Workers never return, so this waits until the process is killed.
    for (auto& t : threads)
        t.join();
}
