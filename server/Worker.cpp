/*
 * Runs one worker thread's event loop. poll waits on this worker's sockets, on the stop descriptor
 * and on the next handler tick. Ready sockets are drained with recvmmsg into fixed buffers, and
 * each datagram goes to the DatagramHandler with its role and sender. Replies queue in an Outbox
 * built on this worker and leave through Send, grouped by socket, with sendmmsg. Finished tests
 * arrive at OnTestRecord as log lines.
 */
#include "Worker.h"

#include "Log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <poll.h>

// Uses the steady clock, so timers and rate limits do not move when the wall clock changes.
std::uint64_t MonotonicMs()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

Worker::Worker(unsigned index, const Sockets& sockets, const HandlerSettings& settings, const ReplyTarget& replyTarget,
               ServerCounters& counters, int stopFd, bool logDatagrams)
    : m_index(index), m_sockets(sockets), m_counters(counters), m_stopFd(stopFd), m_logDatagrams(logDatagrams),
      m_handler(settings, replyTarget, counters, *this)
{
    // Each message header points at its own buffer once here; the fields that recvmmsg rewrites
    // are reset before every batch.
    for (unsigned i = 0; i < kBatch; ++i) {
        m_rxIov[i] = {m_rxBuffers[i].data(), m_rxBuffers[i].size()};
        m_rxMsgs[i].msg_hdr.msg_iov = &m_rxIov[i];
        m_rxMsgs[i].msg_hdr.msg_iovlen = 1;
    }
}

int Worker::SocketOf(SocketRole role) const
{
    switch (role) {
    case SocketRole::Server:
        return m_sockets.server;
    case SocketRole::Test:
        return m_sockets.test;
    case SocketRole::TestOther:
        return m_sockets.testOther;
    }
    return -1;
}

void Worker::Run()
{
    struct Source {
        int fd;
        SocketRole role;
    };
    std::array<Source, 3> sources{};
    // There is one slot beyond the three socket roles for the stop descriptor, which sits right
    // after the sockets that are actually open.
    std::array<pollfd, 4> fds{};
    std::size_t n = 0;
    for (const auto role : {SocketRole::Server, SocketRole::Test, SocketRole::TestOther}) {
        if (SocketOf(role) >= 0) {
            sources[n] = {SocketOf(role), role};
            fds[n] = {SocketOf(role), POLLIN, 0};
            ++n;
        }
    }
    fds[n] = {m_stopFd, POLLIN, 0};

    Outbox out(*this);
    std::uint64_t nextTick = MonotonicMs() + DatagramHandler::kTickIntervalMs;
    for (;;) {
        const std::uint64_t now = MonotonicMs();
        const int timeout = now >= nextTick ? 0 : static_cast<int>(nextTick - now);
        const int ready = poll(fds.data(), n + 1, timeout);
        // A signal only restarts the loop; any other poll failure ends the worker, as a stop
        // would.
        if (ready < 0 && errno != EINTR)
            break;
        // Stop is checked before reading, so datagrams still pending are left unread once it
        // fires.
        if (fds[n].revents & POLLIN)
            break;
        for (std::size_t i = 0; i < n; ++i) {
            if (fds[i].revents & (POLLIN | POLLERR)) {
                // A few batches per socket per round keeps one busy port from
                // starving the others and the timers.
                for (int round = 0; round < 32 && ReceiveBatch(sources[i].fd, sources[i].role, out); ++round) {
                }
            }
        }
        const std::uint64_t after = MonotonicMs();
        // Ticks run after receiving, so a busy round delays them only by the bounded receive work.
        if (after >= nextTick) {
            m_handler.Tick(after, out);
            out.Flush();
            nextTick = after + DatagramHandler::kTickIntervalMs;
        }
    }
}

bool Worker::ReceiveBatch(int fd, SocketRole role, Outbox& out)
{
    for (unsigned i = 0; i < kBatch; ++i) {
        // recvmmsg writes back each sender's address length and flags, so both are reset before
        // every batch.
        m_rxMsgs[i].msg_hdr.msg_name = &m_rxAddrs[i];
        m_rxMsgs[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
        m_rxMsgs[i].msg_hdr.msg_flags = 0;
        m_rxMsgs[i].msg_hdr.msg_control = nullptr;
        m_rxMsgs[i].msg_hdr.msg_controllen = 0;
    }
    const int count = recvmmsg(fd, m_rxMsgs.data(), kBatch, MSG_DONTWAIT, nullptr);
    if (count <= 0)
        return false;
    const std::uint64_t now = MonotonicMs();
    // A first pass only prefetches each sender's table entries, so the memory loads overlap before
    // the second pass handles the datagrams.
    for (int i = 0; i < count; ++i)
        m_handler.Prefetch(role, {ntohl(m_rxAddrs[i].sin_addr.s_addr), 0});
    for (int i = 0; i < count; ++i) {
        // When MSG_TRUNC is set, size becomes kReceiveBufferSize + 1, which tells the handler the
        // datagram was too large even though only the buffer's bytes are kept.
        const mmsghdr& m = m_rxMsgs[i];
        // A datagram cut to the buffer reports its real size only as a flag.
        const std::size_t size = (m.msg_hdr.msg_flags & MSG_TRUNC) ? kReceiveBufferSize + 1 : m.msg_len;
        const Ipv4Endpoint from{ntohl(m_rxAddrs[i].sin_addr.s_addr), ntohs(m_rxAddrs[i].sin_port)};
        if (m_logDatagrams) {
            LogLine("debug", "event=datagram worker=%u port_role=%d from=%u.%u.%u.%u:%u size=%zu", m_index,
                    static_cast<int>(role), from.address >> 24, (from.address >> 16) & 0xFF, (from.address >> 8) & 0xFF,
                    from.address & 0xFF, from.port, size);
        }
        const std::size_t kept = m.msg_len < kReceiveBufferSize ? m.msg_len : kReceiveBufferSize;
        m_handler.Handle(role, ByteView(m_rxBuffers[i].data(), kept), size, from, now, out);
    }
    out.Flush();
    // A full batch means more may be queued, so Run reads again, up to its round limit.
    return count == static_cast<int>(kBatch);
}

void Worker::Send(std::span<const OutDatagram> datagrams)
{
    // sendmmsg writes through one socket, so datagrams go out in one pass per role, reusing the
    // same header arrays each time.
    for (const auto role : {SocketRole::Server, SocketRole::Test, SocketRole::TestOther}) {
        unsigned n = 0;
        for (const OutDatagram& d : datagrams) {
            if (d.via != role)
                continue;
            sockaddr_in& sa = m_txAddrs[n];
            sa = {};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(d.to.port);
            sa.sin_addr.s_addr = htonl(d.to.address);
            m_txIov[n] = {const_cast<std::uint8_t*>(d.bytes.data()), d.length};
            m_txMsgs[n] = {};
            m_txMsgs[n].msg_hdr.msg_name = &sa;
            m_txMsgs[n].msg_hdr.msg_namelen = sizeof sa;
            m_txMsgs[n].msg_hdr.msg_iov = &m_txIov[n];
            m_txMsgs[n].msg_hdr.msg_iovlen = 1;
            ++n;
        }
        const int fd = SocketOf(role);
        if (n == 0)
            continue;
        // A role with no socket in this worker counts each of its datagrams as a failed send.
        if (fd < 0) {
            m_counters.Add(Counter::SendFailed, n);
            continue;
        }
        unsigned sent = 0;
        while (sent < n) {
            const int r = sendmmsg(fd, m_txMsgs.data() + sent, n - sent, MSG_DONTWAIT);
            if (r > 0) {
                sent += static_cast<unsigned>(r);
                continue;
            }
            if (r < 0 && errno == EINTR)
                continue;
            // A full socket buffer or an ICMP error reported back for an
            // earlier datagram: drop this one rather than block.
            m_counters.Add(Counter::SendFailed);
            // A zero return is treated like an error: the head datagram is skipped, so the loop
            // always advances.
            ++sent;
        }
    }
}

void Worker::OnTestRecord(const TestRecord& record)
{
    char line[512];
    FormatTestRecord(record, line, sizeof line);
    LogLine("info", "%s", line);
}
