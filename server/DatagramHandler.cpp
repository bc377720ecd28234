/*
 * Checks each received datagram for size, type, port and sender, then passes it to the server-test
 * reply, the probe handler or the ACK handler, which write into the caller's Outbox, counters and
 * record sink. A server test is answered at once and leaves a referral keyed by client address. A
 * probe opens or renews a peer test keyed by address and port; its data goes out at once and Tick
 * resends it. An ACK, matched by endpoint or else by the address's latest test, ends that test
 * with a record, and Tick ends tests that stop probing and referrals that were never probed. Each
 * datagram pushed to an address first takes a token from the per-source limiter.
 */
#include "DatagramHandler.h"

// Tables for a role this process does not run get capacity 1 rather than their configured size.
// Each table is salted with its own multiple of hashSalt (1, 3, 5 and 7).
DatagramHandler::DatagramHandler(const HandlerSettings& settings, const ReplyTarget& replyTarget,
                                 ServerCounters& counters, TestRecordSink& records)
    : m_settings(settings), m_replyTarget(replyTarget), m_counters(counters), m_records(records),
      m_limiter(settings.ratePerSecond, settings.burst, settings.maxSources, settings.hashSalt),
      m_referrals(settings.serverRole ? settings.maxReferrals : 1, settings.hashSalt * 3),
      m_tests(settings.testRole ? settings.maxTests : 1, settings.hashSalt * 5),
      m_latestTestByAddr(settings.testRole ? settings.maxTests : 1, settings.hashSalt * 7)
{
}

void DatagramHandler::Handle(SocketRole role, ByteView datagram, std::size_t receivedSize, const Ipv4Endpoint& from,
                             std::uint64_t nowMs, Outbox& out)
{
    // A size above the receive buffer means the datagram was cut, and a size above the view would
    // let the header reads run past it; both are dropped before anything is parsed.
    if (receivedSize > kReceiveBufferSize || receivedSize > datagram.size())
        return Drop(Counter::DroppedOversized);
    // An empty result means the datagram is too short to carry a type.
    const auto type = ReadMessageType(datagram);
    if (!type)
        return Drop(Counter::DroppedTooShort);
    // Every message we accept has a fixed size, and its length field says so.
    if (ReadMessageLength(datagram) != receivedSize)
        return Drop(Counter::DroppedBadLength);

    // Each type has one fixed size and its own sockets: server tests only on the server port,
    // probes only on the test port, ACKs on either test port.
    std::size_t expectedSize = 0;
    bool portAccepts = false;
    switch (*type) {
    case MSG_SERVER_TEST:
        expectedSize = kServerTestSize;
        portAccepts = role == SocketRole::Server;
        break;
    case MSG_PEER_PROBE:
        expectedSize = kPeerProbeSize;
        portAccepts = role == SocketRole::Test;
        break;
    case MSG_PEER_ACK:
        expectedSize = kPeerAckSize;
        portAccepts = role == SocketRole::Test || role == SocketRole::TestOther;
        break;
    default:
        return Drop(Counter::DroppedUnknownType);
    }
    // The length field was already checked against receivedSize, so this also catches a field that
    // is consistent with the datagram but wrong for its type.
    if (receivedSize != expectedSize)
        return Drop(Counter::DroppedBadLength);
    if (!portAccepts)
        return Drop(Counter::DroppedWrongPort);
    // Nothing can be sent back to these; a spoofed 0.0.0.0 or port 0 is noise.
    if (from.address == 0 || from.port == 0 || from.address == 0xFFFFFFFFu || (from.address >> 28) == 0xE)
        return Drop(Counter::DroppedBadSource);

    // The first switch has already dropped unknown types, so default here can only be an ACK.
    switch (*type) {
    case MSG_SERVER_TEST:
        m_counters.Add(Counter::ReceivedServerTest);
        return OnServerTest(from, nowMs, out);
    case MSG_PEER_PROBE:
        // The pattern is checked only after the port and sender tests have passed, and only for
        // probes.
        if (!HasPeerProbePattern(datagram))
            return Drop(Counter::DroppedBadPattern);
        m_counters.Add(Counter::ReceivedPeerProbe);
        return OnPeerProbe(from, nowMs, out);
    default:
        m_counters.Add(Counter::ReceivedPeerAck);
        return OnPeerAck(from, nowMs);
    }
}

// Takes one token for the address. An eviction inside the limiter is counted but does not change
// whether the token was granted.
bool DatagramHandler::Consume(std::uint32_t address, std::uint64_t nowMs)
{
    bool evicted = false;
    const bool allowed = m_limiter.TryConsume(address, nowMs, evicted);
    if (evicted)
        m_counters.Add(Counter::EvictedSource);
    return allowed;
}

void DatagramHandler::OnServerTest(const Ipv4Endpoint& from, std::uint64_t nowMs, Outbox& out)
{
    // When the request is limited, no reply is sent and any existing referral is left as it was.
    if (!Consume(from.address, nowMs))
        return Drop(Counter::DroppedRateLimited);

    // The target is read once, so the reply and the referral agree even if a reload changes it
    // meanwhile.
    const ReplyTarget::Value target = m_replyTarget.Get();
    ServerReply reply;
    reply.available = target.available;
    // When no test server is available, testServer stays default, and the referral stores that
    // empty endpoint.
    if (target.available)
        reply.testServer = target.testServer;
    out.Push(SocketRole::Server, from, BuildServerReply(reply));
    m_counters.Add(target.available ? Counter::SentReplyAvailable : Counter::SentReplyUnavailable);

    bool inserted = false;
    bool evicted = false;
    // Keyed by address alone, so a repeat request from any port updates the same referral: a new
    // endpoint, a new lastMs and one more request. firstMs is set only when the entry is inserted.
    Referral& referral = m_referrals.FindOrInsert(from.address, nowMs, inserted, evicted);
    if (evicted)
        m_counters.Add(Counter::EvictedReferral);
    if (inserted)
        referral.firstMs = nowMs;
    referral.clientAtServer = from;
    referral.testServer = reply.testServer;
    referral.available = reply.available;
    referral.lastMs = nowMs;
    ++referral.requests;
}

void DatagramHandler::OnPeerProbe(const Ipv4Endpoint& from, std::uint64_t nowMs, Outbox& out)
{
    // A referral counts only in server role, only if it named an available test server, and only
    // within referralLifetimeMs of its last request. For example, with 30000, a request at t=0
    // admits probes up to t=29999.
    Referral* referral = m_settings.serverRole ? m_referrals.Find(from.address, nowMs) : nullptr;
    if (referral && (!referral->available || nowMs - referral->lastMs >= m_settings.referralLifetimeMs))
        referral = nullptr;
    if (m_settings.requireReferral && !referral)
        return Drop(Counter::DroppedUnreferred);

    const std::uint64_t key = EndpointKey(from);
    PeerTest* test = m_tests.Find(key, nowMs);
    if (!test) {
        // A new test costs a token up front so that a flood of probes cannot
        // fill the table faster than the budget allows.
        if (!Consume(from.address, nowMs))
            return Drop(Counter::DroppedRateLimited);
        bool inserted = false;
        bool evicted = false;
        // The token taken above pays for this insert. An entry pushed out to make room is counted,
        // and its test ends without a record.
        test = &m_tests.FindOrInsert(key, nowMs, inserted, evicted);
        if (evicted)
            m_counters.Add(Counter::EvictedTest);
        test->clientAtTest = from;
        test->firstMs = nowMs;
        bool latestInserted = false;
        bool latestEvicted = false;
        // Each new test overwrites the address's latest key, so an ACK from an unknown port falls
        // back to the most recent test from that address.
        m_latestTestByAddr.FindOrInsert(from.address, nowMs, latestInserted, latestEvicted) = key;
        // Set to the full budget and decremented after the first send below, so with the defaults
        // 3 resends remain.
        test->sendsLeft = m_settings.dataSendsPerProbe;
        test->nextSendMs = nowMs;
        test->probes = 1;
        test->lastProbeMs = nowMs;
        if (referral) {
            test->clientAtServer = referral->clientAtServer;
            test->requests = referral->requests;
            referral->probed = true;
            // The next test from this address (another user behind the same
            // NAT, or a rerun) counts its own requests.
            referral->requests = 0;
        }
        // The token just taken pays for the first data datagram.
        out.Push(m_settings.policy == TestPolicy::SamePort ? SocketRole::Test : SocketRole::TestOther, from,
                 BuildPeerData());
        m_counters.Add(Counter::SentPeerData);
        ++test->dataSent;
        --test->sendsLeft;
        // Later sends are spaced dataResendIntervalMs apart and are made by SendData from Tick.
        test->nextSendMs = nowMs + m_settings.dataResendIntervalMs;
        return;
    }

    // A repeated probe: the client has not seen our data yet. Each probe
    // allows a bounded number of sends, starting now.
    ++test->probes;
    test->lastProbeMs = nowMs;
    if (referral)
        referral->probed = true;
    // Resetting the budget and the due time to now makes SendData send at once. With the defaults,
    // a probe at t=5000 sends then and allows sends at 6000, 7000 and 8000.
    test->sendsLeft = m_settings.dataSendsPerProbe;
    test->nextSendMs = nowMs;
    SendData(*test, nowMs, out);
}

// A send is spent even when the limiter refuses, so a limited test still runs out of sends. The
// skip is counted instead of a send.
void DatagramHandler::SendData(PeerTest& test, std::uint64_t nowMs, Outbox& out)
{
    // Tick calls this for every live test; it does nothing until nextSendMs is reached or while
    // the budget is zero.
    if (test.sendsLeft == 0 || nowMs < test.nextSendMs)
        return;
    --test.sendsLeft;
    test.nextSendMs = nowMs + m_settings.dataResendIntervalMs;
    if (!Consume(test.clientAtTest.address, nowMs)) {
        m_counters.Add(Counter::DataSkippedRateLimited);
        return;
    }
    out.Push(m_settings.policy == TestPolicy::SamePort ? SocketRole::Test : SocketRole::TestOther, test.clientAtTest,
             BuildPeerData());
    m_counters.Add(Counter::SentPeerData);
    ++test.dataSent;
}

void DatagramHandler::OnPeerAck(const Ipv4Endpoint& from, std::uint64_t nowMs)
{
    // An ACK needs no referral and takes no token: it only ends a test that already exists.
    std::uint64_t key = EndpointKey(from);
    PeerTest* test = m_tests.Find(key, nowMs);
    if (!test) {
        // A NAT that maps per destination gives the ACK to our other port a
        // new source port: fall back to the address's latest test.
        if (const std::uint64_t* latest = m_latestTestByAddr.Find(from.address, nowMs)) {
            key = *latest;
            // The latest key may name a test that has already ended. Find then returns nothing and
            // the ACK is dropped.
            test = m_tests.Find(key, nowMs);
        }
    }
    if (!test)
        return Drop(Counter::DroppedNoSession);
    // Copied before Erase, because test points into the table's storage.
    const PeerTest ended = *test;
    m_tests.Erase(key);
    EndTest(ended, TestOutcome::Acked, nowMs);
}

// Builds and emits one record for a finished test and counts its outcome.
void DatagramHandler::EndTest(const PeerTest& test, TestOutcome outcome, std::uint64_t nowMs)
{
    TestRecord record;
    record.clientAtServer = test.clientAtServer;
    record.clientAtTest = test.clientAtTest;
    // This is the reply target as it is now, not as it was when the referral was made; in
    // test-only role it is an empty endpoint.
    record.testServer = m_settings.serverRole ? m_replyTarget.Get().testServer : Ipv4Endpoint{};
    record.hasPolicy = true;
    record.policy = m_settings.policy;
    record.outcome = outcome;
    record.requests = test.requests;
    record.probes = test.probes;
    record.dataSent = test.dataSent;
    // Duration runs from the first probe, not from the server request.
    record.durationMs = nowMs - test.firstMs;
    m_counters.Add(outcome == TestOutcome::Acked ? Counter::TestAcked : Counter::TestNoAck);
    m_records.OnTestRecord(record);
}

// A false result from a sweep lambda removes the entry; true keeps it.
void DatagramHandler::Tick(std::uint64_t nowMs, Outbox& out)
{
    if (m_settings.testRole) {
        m_tests.Sweep([&](std::uint64_t, PeerTest& test) {
            // The timeout runs from the last probe. A last probe at t=10000 with a 20000 timeout
            // ends the test at the first Tick at or after t=30000.
            if (nowMs - test.lastProbeMs >= m_settings.testTimeoutMs) {
                EndTest(test, TestOutcome::NoAck, nowMs);
                return false;
            }
            SendData(test, nowMs, out);
            return true;
        });
    }
    if (m_settings.serverRole) {
        m_referrals.Sweep([&](std::uint64_t, Referral& referral) {
            if (nowMs - referral.lastMs < m_settings.referralLifetimeMs)
                return true;
            // A referral that was probed is removed after its lifetime without a record of its
            // own.
            if (referral.probed)
                return false; // the test's own record covers it
            TestRecord record;
            record.clientAtServer = referral.clientAtServer;
            record.testServer = referral.testServer;
            record.requests = referral.requests;
            record.durationMs = nowMs - referral.firstMs;
            // An expired referral that was never probed ends as Unavailable if no test server was
            // named, as NoProbe if this process also runs the test role, and as Referred
            // otherwise.
            if (!referral.available) {
                record.outcome = TestOutcome::Unavailable;
                m_counters.Add(Counter::TestUnavailable);
            } else if (m_settings.testRole) {
                record.outcome = TestOutcome::NoProbe;
                record.hasPolicy = true;
                record.policy = m_settings.policy;
                m_counters.Add(Counter::TestNoProbe);
            } else {
                record.outcome = TestOutcome::Referred;
                m_counters.Add(Counter::TestReferred);
            }
            m_records.OnTestRecord(record);
            return false;
        });
    }
}
