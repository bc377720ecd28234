#pragma once

// The server and test server logic as one handler per worker: a datagram,
// the socket it came in on, its sender and the time go in; datagrams to send
// (into an Outbox), counters and test records come out. No socket, no clock:
// the daemon's worker does the I/O, tests drive it on a virtual clock.

#include "BoundedTable.h"
#include "Outbox.h"
#include "ReplyTarget.h"
#include "ServerCounters.h"
#include "SourceLimiter.h"
#include "TestMessages.h"
#include "TestPolicy.h"
#include "TestRecord.h"

#include <cstddef>
#include <cstdint>

struct HandlerSettings {
    bool serverRole = true;
    bool testRole = false;
    // The test server answers only probes from addresses the server role has
    // just referred to it (possible only when both roles share the process).
    bool requireReferral = false;
    TestPolicy policy = TestPolicy::SamePort;

    std::uint32_t ratePerSecond = 20;
    std::uint32_t burst = 60;
    std::size_t maxSources = 16384;
    std::size_t maxReferrals = 16384;
    std::size_t maxTests = 4096;

    // Per probe: the data goes out at once and is resent at this interval,
    // at most dataSendsPerProbe times in all, stopping at the first ACK.
    std::uint32_t dataSendsPerProbe = 4;
    std::uint32_t dataResendIntervalMs = 1000;
    // A test without ACK ends this long after its last probe. The client
    // probes for 15 s and gives up 18 s after the reply.
    std::uint32_t testTimeoutMs = 20000;
    // How long a referral lets the referred address probe.
    std::uint32_t referralLifetimeMs = 30000;

    std::uint64_t hashSalt = 0x5851F42D4C957F2DULL;
};

class DatagramHandler {
public:
    DatagramHandler(const HandlerSettings& settings, const ReplyTarget& replyTarget, ServerCounters& counters,
                    TestRecordSink& records);

    // One received datagram. receivedSize is its real size, which may exceed
    // datagram.size() when it was cut to the receive buffer.
    void Handle(SocketRole role, ByteView datagram, std::size_t receivedSize, const Ipv4Endpoint& from,
                std::uint64_t nowMs, Outbox& out);

    // Optional hint before Handle: loads the sender's table entries into
    // the cache, so that a batch's memory misses overlap.
    void Prefetch(SocketRole role, const Ipv4Endpoint& from) const
    {
        m_limiter.Prefetch(from.address);
        if (role == SocketRole::Server && m_settings.serverRole)
            m_referrals.Prefetch(from.address);
    }

    // Resends due data and ends tests and referrals whose time is up. Call
    // at least every kTickIntervalMs.
    void Tick(std::uint64_t nowMs, Outbox& out);

    static constexpr std::uint64_t kTickIntervalMs = 100;

private:
    struct Referral {
        Ipv4Endpoint clientAtServer;
        Ipv4Endpoint testServer;
        std::uint64_t firstMs = 0;
        std::uint64_t lastMs = 0;
        std::uint32_t requests = 0;
        bool available = false;
        bool probed = false;
    };

    struct PeerTest {
        Ipv4Endpoint clientAtTest;
        Ipv4Endpoint clientAtServer;
        std::uint64_t firstMs = 0;
        std::uint64_t lastProbeMs = 0;
        std::uint64_t nextSendMs = 0;
        std::uint32_t sendsLeft = 0;
        std::uint32_t probes = 0;
        std::uint32_t dataSent = 0;
        std::uint32_t requests = 0;
    };

    static std::uint64_t EndpointKey(const Ipv4Endpoint& e) { return (std::uint64_t{e.address} << 16) | e.port; }

    void OnServerTest(const Ipv4Endpoint& from, std::uint64_t nowMs, Outbox& out);
    void OnPeerProbe(const Ipv4Endpoint& from, std::uint64_t nowMs, Outbox& out);
    void OnPeerAck(const Ipv4Endpoint& from, std::uint64_t nowMs);
    void SendData(PeerTest& test, std::uint64_t nowMs, Outbox& out);
    bool Consume(std::uint32_t address, std::uint64_t nowMs);
    void EndTest(const PeerTest& test, TestOutcome outcome, std::uint64_t nowMs);
    void Drop(Counter reason) { m_counters.Add(reason); }

    HandlerSettings m_settings;
    const ReplyTarget& m_replyTarget;
    ServerCounters& m_counters;
    TestRecordSink& m_records;
    SourceLimiter m_limiter;
    BoundedTable<Referral> m_referrals;             // by client address
    BoundedTable<PeerTest> m_tests;                 // by client address and port as the test server sees it
    BoundedTable<std::uint64_t> m_latestTestByAddr; // client address -> key of its latest test
};
