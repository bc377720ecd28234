// talvora-loadgen: replies/s and round-trip latency of a UDP request/reply
// server on loopback.
//
// One socket sends from many source addresses (127.0.0.0/8 is all local, and
// IP_PKTINFO picks the source per datagram), so a per-source limiter on the
// server stays on while the total rate is high. Closed loop: `window` lanes,
// each with one request in flight; lane k sends from sources k, k+window, ...
// in turn, and the reply's destination address tells which lane it belongs to.
//
// --flood instead sends from one source as fast as it can (open loop) and
// counts what comes back: the limiter's view of a spoofed flood.

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Command-line settings; main overrides a field only when its flag is given, so these are the
// defaults.
struct Options {
    sockaddr_in target{};
    bool stun = false;
    bool flood = false;
    // How many distinct source addresses the closed loop cycles through; main caps it at 16384 *
    // 254.
    unsigned sources = 16384;
    // Number of lanes, that is requests in flight at once; main clamps it to sources.
    unsigned window = 256;
    // Measured seconds; in the closed loop they follow the warmup, whose replies are not counted.
    double durationS = 3.0;
    double warmupS = 0.5;
};

std::uint32_t SourceAddress(unsigned i)
{
    // 127.128-191.y.z: consecutive sources fall into distinct /24s.
    const unsigned a = 128 + i % 64;
    const unsigned b = (i / 64) % 256;
    const unsigned c = 1 + (i / 16384) % 254;
    return (127u << 24) | (a << 16) | (b << 8) | c;
}

unsigned SourceIndex(std::uint32_t address)
{
    const unsigned a = (address >> 16) & 0xFF;
    const unsigned b = (address >> 8) & 0xFF;
    const unsigned c = address & 0xFF;
    return (a - 128) + 64 * b + 16384 * (c - 1);
}

bool ParseTarget(const char* text, sockaddr_in& out)
{
    const char* colon = std::strrchr(text, ':');
    if (!colon)
        return false;
    const std::string host(text, static_cast<std::size_t>(colon - text));
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<std::uint16_t>(std::atoi(colon + 1)));
    return inet_pton(AF_INET, host.c_str(), &out.sin_addr) == 1;
}

// The request: a Talvora MSG_SERVER_TEST or a STUN Binding request.
std::size_t BuildRequest(bool stun, std::uint32_t id, std::uint8_t* out)
{
    if (!stun) {
        const std::uint8_t request[] = {0x00, 0x06, 0x00, 0x00, 0x13, 0x00};
        std::memcpy(out, request, sizeof request);
        return sizeof request;
    }
    const std::uint8_t header[] = {0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42};
    std::memcpy(out, header, sizeof header);
    // Transaction id: 12 bytes zeroed, then the first four hold id in host byte order, so each
    // request differs.
    std::memset(out + 8, 0, 12);
    std::memcpy(out + 8, &id, sizeof id);
    return 20;
}

// Checks only the length and fixed header bytes; both callers ignore any other datagram.
bool IsReply(bool stun, const std::uint8_t* data, std::size_t size)
{
    if (stun)
        return size >= 20 && data[0] == 0x01 && data[1] == 0x01;
    return size >= 13 && data[2] == 0x10 && data[3] == 0x00 && data[4] == 0x13 && data[5] == 0x00;
}

// One datagram's buffers. The 64 bytes bound both requests and received replies. control holds
// exactly one IP_PKTINFO message: the source address on send and the destination address on
// receive.
struct Packet {
    std::uint8_t data[64];
    iovec iov;
    char control[CMSG_SPACE(sizeof(in_pktinfo))];
};

// Fills msg to send data from the given local address to the target.
void PrepareSend(mmsghdr& msg, Packet& p, std::size_t size, std::uint32_t source, sockaddr_in& target)
{
    // msg keeps pointers into p and target, so both must stay in place until sendmmsg has used
    // msg.
    p.iov = {p.data, size};
    msg = {};
    msg.msg_hdr.msg_name = &target;
    msg.msg_hdr.msg_namelen = sizeof target;
    msg.msg_hdr.msg_iov = &p.iov;
    msg.msg_hdr.msg_iovlen = 1;
    msg.msg_hdr.msg_control = p.control;
    msg.msg_hdr.msg_controllen = sizeof p.control;
    // The control buffer is sized for one in_pktinfo, so the first header always fits.
    cmsghdr* c = CMSG_FIRSTHDR(&msg.msg_hdr);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    // Interface (any), the source address to send from, and the unused
    // destination field.
    const in_pktinfo info{0, {htonl(source)}, {0}};
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
}

// The local address a received datagram was sent to.
std::uint32_t DestinationOf(const msghdr& h)
{
    // Walks every control message and skips all but IP_PKTINFO.
    for (cmsghdr* c = CMSG_FIRSTHDR(&h); c; c = CMSG_NXTHDR(const_cast<msghdr*>(&h), c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info{};
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            return ntohl(info.ipi_addr.s_addr);
        }
    }
    // No IP_PKTINFO message was attached.
    return 0;
}

// Datagrams per sendmmsg or recvmmsg call.
constexpr unsigned kBatch = 64;

struct Receiver {
    Packet packets[kBatch];
    mmsghdr msgs[kBatch];
    sockaddr_in from[kBatch];

    // Re-arms every header before each call because recvmmsg overwrites msg_namelen,
    // msg_controllen and msg_len. Returns the number received, or -1 when nothing is queued, since
    // MSG_DONTWAIT keeps it from blocking. packets and msgs hold valid results only until the next
    // call.
    int Receive(int fd)
    {
        for (unsigned i = 0; i < kBatch; ++i) {
            packets[i].iov = {packets[i].data, sizeof packets[i].data};
            msgs[i] = {};
            msgs[i].msg_hdr.msg_name = &from[i];
            msgs[i].msg_hdr.msg_namelen = sizeof from[i];
            msgs[i].msg_hdr.msg_iov = &packets[i].iov;
            msgs[i].msg_hdr.msg_iovlen = 1;
            msgs[i].msg_hdr.msg_control = packets[i].control;
            msgs[i].msg_hdr.msg_controllen = sizeof packets[i].control;
        }
        return recvmmsg(fd, msgs, kBatch, MSG_DONTWAIT, nullptr);
    }
};

// One socket for every source. IP_PKTINFO makes each received datagram report its destination
// address, which RunClosedLoop uses to find the lane. The 8 MiB buffers absorb bursts of batched
// traffic.
int OpenSocket()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const int one = 1;
    setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
    const int buffer = 8 * 1024 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    // Wildcard address and port 0: the kernel picks the port, and every source address shares it.
    bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any);
    return fd;
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// A lane sends again only when its reply has come back or 200 ms have passed. The warmup runs from
// start, then durationS of measurement follows. Only requests sent after measureFrom count toward
// replies, lost and RTT samples, and replies_per_s divides by durationS. Returns 1 if no reply was
// measured.
int RunClosedLoop(const Options& o)
{
    const int fd = OpenSocket();
    sockaddr_in target = o.target;
    // source and sentAt identify the lane's one request in flight; waiting goes false once its
    // reply arrives.
    struct Lane {
        unsigned source = 0; // the source of the request in flight
        Clock::time_point sentAt{};
        bool waiting = false;
    };
    std::vector<Lane> lanes(o.window);
    std::vector<std::uint32_t> rttUs;
    // Reserved ahead so push_back on the receive path rarely reallocates.
    rttUs.reserve(8 * 1024 * 1024);
    Packet sendPackets[kBatch];
    mmsghdr sendMsgs[kBatch];
    Receiver rx;
    std::uint64_t replies = 0;
    std::uint64_t lost = 0;
    std::uint32_t id = 0;

    const auto start = Clock::now();
    const auto measureFrom =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.warmupS));
    const auto end =
        measureFrom + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.durationS));
    const auto timeout = std::chrono::milliseconds(200);

    for (unsigned k = 0; k < o.window; ++k)
        lanes[k].source = k; // first send moves to k itself below
    // Per-lane count of sends so far; it picks the lane's next source.
    std::vector<unsigned> nextRound(o.window, 0);

    for (;;) {
        const auto now = Clock::now();
        if (now >= end)
            break;
        // Send for every idle lane (and lanes whose request timed out).
        unsigned n = 0;
        // At most kBatch sends per pass, scanning from lane 0; idle lanes left over are served on
        // the next pass.
        for (unsigned k = 0; k < o.window && n < kBatch; ++k) {
            Lane& lane = lanes[k];
            if (lane.waiting && now - lane.sentAt < timeout)
                continue;
            // Timeouts during warmup resend without counting as lost.
            if (lane.waiting && now >= measureFrom)
                ++lost;
            const unsigned perLane = std::max(1u, o.sources / o.window);
            // Lane k rotates through k, k + window, k + 2 * window, and so on. With sources =
            // 16384 and window = 256, perLane = 64, so lane 3 uses 3, 259, ..., 16131 and then 3
            // again. With sources = 1000, perLane = 3 and only 768 sources are used.
            lane.source = k + o.window * (nextRound[k]++ % perLane);
            lane.sentAt = now;
            lane.waiting = true;
            const std::size_t size = BuildRequest(o.stun, ++id, sendPackets[n].data);
            PrepareSend(sendMsgs[n], sendPackets[n], size, SourceAddress(lane.source), target);
            ++n;
        }
        // sendmmsg may send fewer messages than asked; the loop resumes at the first unsent one
        // and retries calls that were interrupted or would block.
        for (unsigned sent = 0; sent < n;) {
            const int r = sendmmsg(fd, sendMsgs + sent, n - sent, 0);
            if (r <= 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                std::perror("sendmmsg");
                return 1;
            }
            sent += static_cast<unsigned>(r);
        }
        pollfd p{fd, POLLIN, 0};
        // Waits at most 1 ms, so idle and timed-out lanes are checked again soon even when nothing
        // arrives.
        poll(&p, 1, 1);
        // Drains the receive queue in batches; a short batch means the queue is empty.
        for (;;) {
            const int got = rx.Receive(fd);
            if (got <= 0)
                break;
            // One timestamp per batch, so an RTT includes the time its reply waited in the batch.
            const auto at = Clock::now();
            for (int i = 0; i < got; ++i) {
                if (!IsReply(o.stun, rx.packets[i].data, rx.msgs[i].msg_len))
                    continue;
                const unsigned source = SourceIndex(DestinationOf(rx.msgs[i].msg_hdr));
                // source % window gives the lane back, since lane k only uses sources congruent to
                // k: with window 256, source 259 belongs to lane 3.
                Lane& lane = lanes[source % o.window];
                if (!lane.waiting || lane.source != source)
                    continue; // late reply to a request given up on
                lane.waiting = false;
                // Warmup replies free the lane but are not measured.
                if (lane.sentAt >= measureFrom) {
                    ++replies;
                    rttUs.push_back(static_cast<std::uint32_t>(
                        std::chrono::duration_cast<std::chrono::microseconds>(at - lane.sentAt).count()));
                }
            }
            if (got < static_cast<int>(kBatch))
                break;
        }
    }
    std::sort(rttUs.begin(), rttUs.end());
    // Truncated index into the sorted samples: with 101 samples, q = 0.99 picks index 99; an empty
    // set gives 0.
    const auto pick = [&](double q) {
        return rttUs.empty() ? 0u : rttUs[static_cast<std::size_t>(q * (rttUs.size() - 1))];
    };
    // The sources value printed is window * perLane, the number actually used, capped at the
    // number requested.
    std::printf("replies=%llu replies_per_s=%.0f p50_us=%u p99_us=%u lost=%llu sources=%u window=%u\n",
                static_cast<unsigned long long>(replies), replies / o.durationS, pick(0.50), pick(0.99),
                static_cast<unsigned long long>(lost),
                std::min(o.sources, o.window * std::max(1u, o.sources / o.window)), o.window);
    close(fd);
    return replies > 0 ? 0 : 1;
}

int RunFlood(const Options& o)
{
    const int fd = OpenSocket();
    sockaddr_in target = o.target;
    Packet sendPackets[kBatch];
    mmsghdr sendMsgs[kBatch];
    for (unsigned i = 0; i < kBatch; ++i)
        PrepareSend(sendMsgs[i], sendPackets[i], BuildRequest(o.stun, i, sendPackets[i].data), SourceAddress(0),
                    target);
    Receiver rx;
    std::uint64_t sent = 0;
    std::uint64_t replies = 0;
    std::uint64_t bytes = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.durationS));
    // Called after every send so the receive buffer does not overflow and drop replies.
    const auto drain = [&] {
        for (;;) {
            const int got = rx.Receive(fd);
            if (got <= 0)
                return;
            for (int i = 0; i < got; ++i) {
                if (IsReply(o.stun, rx.packets[i].data, rx.msgs[i].msg_len)) {
                    ++replies;
                    bytes += rx.msgs[i].msg_len + 28; // with IPv4 and UDP headers
                }
            }
        }
    };
    while (Clock::now() < end) {
        const int r = sendmmsg(fd, sendMsgs, kBatch, 0);
        // Failed sends are neither retried nor counted, so sent is what the kernel accepted.
        if (r > 0)
            sent += static_cast<std::uint64_t>(r);
        drain();
    }
    // Waits 200 ms after sending stops to collect replies still in flight; elapsed includes this
    // wait.
    usleep(200000);
    drain();
    const double elapsed = Seconds(Clock::now() - start);
    std::printf("flood_sent=%llu flood_sent_per_s=%.0f flood_replies=%llu flood_replies_per_s=%.1f "
                "flood_bytes_per_s=%.0f\n",
                static_cast<unsigned long long>(sent), sent / elapsed, static_cast<unsigned long long>(replies),
                replies / elapsed, bytes / elapsed);
    close(fd);
    return 0;
}

void Usage()
{
    std::fputs("usage: talvora-loadgen --target ADDR:PORT [--stun] [--sources N] [--window N]\n"
               "                       [--duration S] [--warmup S] [--flood]\n",
               stderr);
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    bool haveTarget = false;
    // An unknown flag, or a value flag given last without its value, prints usage and exits with
    // 64.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--target" && hasValue)
            haveTarget = ParseTarget(argv[++i], o.target);
        else if (arg == "--stun")
            o.stun = true;
        else if (arg == "--flood")
            o.flood = true;
        else if (arg == "--sources" && hasValue)
            o.sources = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        else if (arg == "--window" && hasValue)
            o.window = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        else if (arg == "--duration" && hasValue)
            o.durationS = std::atof(argv[++i]);
        else if (arg == "--warmup" && hasValue)
            o.warmupS = std::atof(argv[++i]);
        else {
            Usage();
            return 64;
        }
    }
    // 16384 * 254 is the number of distinct addresses SourceAddress yields before c wraps.
    if (!haveTarget || o.sources > 16384 * 254) {
        Usage();
        return 64;
    }
    // The clamp keeps sources / window at least 1, so each lane has at least one source of its
    // own.
    o.window = std::min(o.window, o.sources);
    return o.flood ? RunFlood(o) : RunClosedLoop(o);
}
