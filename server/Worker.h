#pragma once

// One thread's share of the traffic: its own socket of each group, its own
// handler and tables, its own counters. Reads in batches with recvmmsg,
// answers in batches with sendmmsg, and allocates nothing per datagram.

#include "DatagramHandler.h"
#include "Outbox.h"
#include "ServerCounters.h"
#include "TestRecord.h"

#include <array>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>

class Worker final : private OutboxSink, private TestRecordSink {
public:
    struct Sockets {
        int server = -1;
        int test = -1;
        int testOther = -1;
    };

    Worker(unsigned index, const Sockets& sockets, const HandlerSettings& settings, const ReplyTarget& replyTarget,
           ServerCounters& counters, int stopFd, bool logDatagrams);

    // Serves until stopFd becomes readable.
    void Run();

private:
    static constexpr unsigned kBatch = 64;

    void Send(std::span<const OutDatagram> datagrams) override;
    void OnTestRecord(const TestRecord& record) override;
    // Reads and handles up to a few batches; whether more may be waiting.
    bool ReceiveBatch(int fd, SocketRole role, Outbox& out);
    int SocketOf(SocketRole role) const;

    unsigned m_index;
    Sockets m_sockets;
    ServerCounters& m_counters;
    int m_stopFd;
    bool m_logDatagrams;
    DatagramHandler m_handler;

    std::array<std::array<std::uint8_t, kReceiveBufferSize>, kBatch> m_rxBuffers{};
    std::array<sockaddr_in, kBatch> m_rxAddrs{};
    std::array<iovec, kBatch> m_rxIov{};
    std::array<mmsghdr, kBatch> m_rxMsgs{};

    std::array<sockaddr_in, Outbox::kCapacity> m_txAddrs{};
    std::array<iovec, Outbox::kCapacity> m_txIov{};
    std::array<mmsghdr, Outbox::kCapacity> m_txMsgs{};
};

std::uint64_t MonotonicMs();
