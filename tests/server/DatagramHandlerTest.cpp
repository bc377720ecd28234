/*
 * Drives a DatagramHandler through a fixture that feeds it raw datagrams and timer ticks on a
 * simulated millisecond clock. One recorder captures every outgoing datagram and every finished
 * test record, serving as both the outbox sink and the record sink. A client first sends a server
 * test request on the server socket. The reply names the test server or says it is unavailable,
 * and a referral is kept for the client. A probe to the test socket then triggers data sends that
 * repeat until an ACK arrives or the test times out, and either way the test ends in one record.
 * The tests also pin the reply bytes, each drop reason, per-source rate limits and the bounds on
 * the handler's tables.
 */
#include "DatagramHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr Ipv4Endpoint kClient{0xCB007105, 2350}; // 203.0.113.5:2350
// This is the endpoint the fixture puts into the ReplyTarget when the test server is available.
// Replies carry it, and finished records report it as testServer.
constexpr Ipv4Endpoint kTestServer{0xC6336401, 3479};

// Send appends each flushed batch to sent, and OnTestRecord appends each finished test to records.
// Tests can therefore inspect both lists after any Receive or AdvanceTo.
class Recorder : public OutboxSink, public TestRecordSink {
public:
    void Send(std::span<const OutDatagram> datagrams) override
    {
        sent.insert(sent.end(), datagrams.begin(), datagrams.end());
    }
    void OnTestRecord(const TestRecord& record) override { records.push_back(record); }

    std::vector<OutDatagram> sent;
    std::vector<TestRecord> records;
};

// Narrows each int to a byte, so datagrams can be written as literal lists, malformed ones
// included.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> v;
    for (int b : values)
        v.push_back(static_cast<std::uint8_t>(b));
    return v;
}

// Copies a message built as a fixed array into a vector, so it can be passed to Receive.
template <std::size_t N> std::vector<std::uint8_t> Bytes(const std::array<std::uint8_t, N>& a)
{
    return {a.begin(), a.end()};
}

// One handler on a virtual clock; every call flushes what it wants sent.
class HandlerFixture {
public:
    // The available flag chooses between a target that names kTestServer and one holding a default
    // endpoint. The handler keeps using this same target, so a later target.Set changes its next
    // reply without rebuilding the handler.
    explicit HandlerFixture(HandlerSettings settings = Defaults(), bool available = true)
    {
        ReplyTarget::Value value;
        value.available = available;
        value.testServer = available ? kTestServer : Ipv4Endpoint{};
        target.Set(value);
        handler = std::make_unique<DatagramHandler>(settings, target, counters, recorder);
    }

    // Both roles are on and a referral is required, so a probe is answered only after a server
    // test from the same client address. The ACK test shows that a different source port on that
    // address is still accepted.
    static HandlerSettings Defaults()
    {
        HandlerSettings s;
        s.serverRole = true;
        s.testRole = true;
        s.requireReferral = true;
        // Small tables keep every tick's sweep cheap.
        s.maxSources = 256;
        s.maxReferrals = 256;
        s.maxTests = 256;
        return s;
    }

    // receivedSize defaults to the vector's length. A larger value lets a case claim the datagram
    // was bigger than the bytes passed, which is how the oversized drop is reached. Each call gets
    // its own Outbox and flushes it, so sent grows before Receive returns.
    void Receive(SocketRole role, const std::vector<std::uint8_t>& bytes, const Ipv4Endpoint& from,
                 std::size_t receivedSize = SIZE_MAX)
    {
        Outbox out(recorder);
        handler->Handle(role, ByteView(bytes.data(), bytes.size()),
                        receivedSize == SIZE_MAX ? bytes.size() : receivedSize, from, now, out);
        out.Flush();
    }

    // Moves the clock forward in tick-sized steps.
    void AdvanceTo(std::uint64_t ms)
    {
        // Steps of at most kTickIntervalMs make every intermediate tick run, so resends and
        // expiries fire at the time they are due. The last step is clipped to land exactly on ms.
        while (now < ms) {
            now = std::min(ms, now + DatagramHandler::kTickIntervalMs);
            Outbox out(recorder);
            handler->Tick(now, out);
            out.Flush();
        }
    }

    // Counts recorded datagrams by the message type read from their first bytes, whichever socket
    // or destination they went to.
    std::size_t SentOfType(std::uint32_t type) const
    {
        std::size_t n = 0;
        for (const auto& d : recorder.sent)
            n += ReadMessageType(ByteView(d.bytes.data(), d.length)) == type ? 1 : 0;
        return n;
    }

    ReplyTarget target;
    ServerCounters counters;
    Recorder recorder;
    std::unique_ptr<DatagramHandler> handler;
    std::uint64_t now = 1000000;
};

// These messages are built once and shared. Each test constructs its own fixture, so no handler
// state carries over between tests.
const auto kServerTest = Bytes(BuildServerTest());
const auto kProbe = Bytes(BuildPeerProbe());
const auto kAck = Bytes(BuildPeerAck());

} // namespace

TEST(DatagramHandler, ServerTestGetsA13ByteReplyNamingTheTestServer)
{
    HandlerFixture f;
    f.Receive(SocketRole::Server, kServerTest, kClient);
    ASSERT_EQ(f.recorder.sent.size(), 1u);
    const OutDatagram& d = f.recorder.sent[0];
    EXPECT_EQ(d.via, SocketRole::Server);
    EXPECT_EQ(d.to, kClient) << "the reply goes to the datagram's source and nowhere else";
    // The reply must match these 13 bytes exactly. Byte 6 is the availability flag the other tests
    // read: 1 here, and 0 when no test server is named.
    EXPECT_EQ(std::vector<std::uint8_t>(d.bytes.begin(), d.bytes.begin() + d.length),
              Bytes({0x00, 0x0D, 0x10, 0x00, 0x13, 0x00, 0x01, 0xC6, 0x33, 0x64, 0x01, 0x0D, 0x97}));
    EXPECT_EQ(f.counters.Get(Counter::SentReplyAvailable), 1u);
}

TEST(DatagramHandler, NoTestServerGivesAvailableZeroAndAnUnavailableRecord)
{
    HandlerFixture f(HandlerFixture::Defaults(), false);
    f.Receive(SocketRole::Server, kServerTest, kClient);
    ASSERT_EQ(f.recorder.sent.size(), 1u);
    EXPECT_EQ(f.recorder.sent[0].bytes[6], 0);
    EXPECT_EQ(f.counters.Get(Counter::SentReplyUnavailable), 1u);
    // A probe after an unavailable reply is not a referral.
    f.Receive(SocketRole::Test, kProbe, kClient);
    EXPECT_EQ(f.counters.Get(Counter::DroppedUnreferred), 1u);

    // Thirty seconds of ticks outlasts the referral. Its end produces one Unavailable record,
    // keyed by the client's endpoint as the server socket saw it.
    f.AdvanceTo(f.now + 30000);
    ASSERT_EQ(f.recorder.records.size(), 1u);
    EXPECT_EQ(f.recorder.records[0].outcome, TestOutcome::Unavailable);
    EXPECT_EQ(f.recorder.records[0].clientAtServer, kClient);
}

TEST(DatagramHandler, MarkingTheTestServerDownTakesEffectOnTheNextReply)
{
    HandlerFixture f;
    f.Receive(SocketRole::Server, kServerTest, kClient);
    // A default Value replaces the target between two identical requests. The second reply must
    // show the flag cleared while the first kept it set.
    f.target.Set({});
    f.Receive(SocketRole::Server, kServerTest, kClient);
    ASSERT_EQ(f.recorder.sent.size(), 2u);
    EXPECT_EQ(f.recorder.sent[0].bytes[6], 1);
    EXPECT_EQ(f.recorder.sent[1].bytes[6], 0);
}

TEST(DatagramHandler, MalformedDatagramsAreDroppedCountedAndNeverAnswered)
{
    // Each row gives the socket the bytes arrive on and the one counter expected to record the
    // drop. The rows show the following rules. The first two bytes must equal the datagram size. A
    // request padded to 7 bytes is refused even when that length agrees. A reply or data message
    // sent to the handler counts as an unknown type. Each accepted message type is taken only on
    // its own socket. An ACK needs a running test.
    const struct {
        const char* name;
        SocketRole role;
        std::vector<std::uint8_t> bytes;
        std::size_t receivedSize; // SIZE_MAX: bytes.size()
        Counter reason;
    } cases[] = {
        {"empty", SocketRole::Server, {}, SIZE_MAX, Counter::DroppedTooShort},
        {"five bytes", SocketRole::Server, Bytes({0, 6, 0, 0, 0x13}), SIZE_MAX, Counter::DroppedTooShort},
        {"length field says 7", SocketRole::Server, Bytes({0, 7, 0, 0, 0x13, 0}), SIZE_MAX, Counter::DroppedBadLength},
        {"length field 0", SocketRole::Server, Bytes({0, 0, 0, 0, 0x13, 0}), SIZE_MAX, Counter::DroppedBadLength},
        {"request padded to 7 with matching length", SocketRole::Server, Bytes({0, 7, 0, 0, 0x13, 0, 0}), SIZE_MAX,
         Counter::DroppedBadLength},
        {"unknown type", SocketRole::Server, Bytes({0, 6, 0x12, 0x34, 0x56, 0x78}), SIZE_MAX,
         Counter::DroppedUnknownType},
        {"a reply sent to us", SocketRole::Server, Bytes(BuildServerReply({})), SIZE_MAX, Counter::DroppedUnknownType},
        {"data sent to us", SocketRole::Test, Bytes(BuildPeerData()), SIZE_MAX, Counter::DroppedUnknownType},
        {"oversized", SocketRole::Server, kServerTest, kReceiveBufferSize + 1, Counter::DroppedOversized},
        {"probe on the server port", SocketRole::Server, kProbe, SIZE_MAX, Counter::DroppedWrongPort},
        {"request on the test port", SocketRole::Test, kServerTest, SIZE_MAX, Counter::DroppedWrongPort},
        {"probe on the other port", SocketRole::TestOther, kProbe, SIZE_MAX, Counter::DroppedWrongPort},
        {"probe with a wrong pattern", SocketRole::Test, Bytes({0, 12, 0, 0, 9, 0, 1, 2, 3, 4, 5, 6}), SIZE_MAX,
         Counter::DroppedBadPattern},
        {"probe cut to 11 bytes", SocketRole::Test, Bytes({0, 12, 0, 0, 9, 0, 0x54, 0x4C, 0x56, 0x52, 0x50}), SIZE_MAX,
         Counter::DroppedBadLength},
        {"ack without a test", SocketRole::Test, kAck, SIZE_MAX, Counter::DroppedNoSession},
    };
    // Each case gets a fresh fixture, so the expected counter must read exactly 1 and nothing may
    // be sent in answer.
    for (const auto& c : cases) {
        HandlerFixture f;
        f.Receive(c.role, c.bytes, kClient, c.receivedSize);
        EXPECT_TRUE(f.recorder.sent.empty()) << c.name << ": got an answer";
        EXPECT_EQ(f.counters.Get(c.reason), 1u) << c.name << ": counted under " << DescribeCounter(c.reason).value;
    }
}

TEST(DatagramHandler, SourcesThatCannotBeAnsweredAreDropped)
{
    // The four sources include a zero address and a zero port. Each is refused before any reply is
    // built and counted as a bad source.
    for (const Ipv4Endpoint from : {Ipv4Endpoint{0, 2350}, Ipv4Endpoint{0x0A000001, 0}, Ipv4Endpoint{0xFFFFFFFF, 2350},
                                    Ipv4Endpoint{0xE0000001, 2350}}) {
        HandlerFixture f;
        f.Receive(SocketRole::Server, kServerTest, from);
        EXPECT_TRUE(f.recorder.sent.empty()) << FormatEndpoint(from);
        EXPECT_EQ(f.counters.Get(Counter::DroppedBadSource), 1u) << FormatEndpoint(from);
    }
}

TEST(DatagramHandler, UnreferredProbeIsDroppedWhenReferralIsRequired)
{
    HandlerFixture f;
    f.Receive(SocketRole::Test, kProbe, kClient);
    EXPECT_TRUE(f.recorder.sent.empty());
    EXPECT_EQ(f.counters.Get(Counter::DroppedUnreferred), 1u);

    // A referral expires.
    f.Receive(SocketRole::Server, kServerTest, kClient);
    // Thirty seconds outlasts the referral, so the later probe finds none. It is counted as
    // unreferred a second time and gets no data.
    f.AdvanceTo(f.now + 30000);
    f.recorder.sent.clear();
    f.Receive(SocketRole::Test, kProbe, kClient);
    EXPECT_TRUE(f.recorder.sent.empty());
    EXPECT_EQ(f.counters.Get(Counter::DroppedUnreferred), 2u);
}

TEST(DatagramHandler, TestServerAloneAnswersAnyProbe)
{
    // These are plain settings, not Defaults, with only the test role on. The probe gets data with
    // no server test before it.
    HandlerSettings s;
    s.serverRole = false;
    s.testRole = true;
    HandlerFixture f(s);
    f.Receive(SocketRole::Test, kProbe, kClient);
    EXPECT_EQ(f.SentOfType(MSG_PEER_DATA), 1u);
}

TEST(DatagramHandler, PolicyDecidesThePortTheDataLeavesFrom)
{
    const struct {
        TestPolicy policy;
        SocketRole expected;
    } cases[] = {{TestPolicy::SamePort, SocketRole::Test}, {TestPolicy::OtherPort, SocketRole::TestOther}};
    // SamePort sends the data from the socket the probe arrived on, and OtherPort sends it from
    // the second test socket. Both send to the probe's source, and only the first six bytes of the
    // data are compared.
    for (const auto& c : cases) {
        HandlerSettings s = HandlerFixture::Defaults();
        s.policy = c.policy;
        HandlerFixture f(s);
        f.Receive(SocketRole::Server, kServerTest, kClient);
        f.recorder.sent.clear();
        f.Receive(SocketRole::Test, kProbe, kClient);
        ASSERT_EQ(f.recorder.sent.size(), 1u) << TestPolicyName(c.policy);
        EXPECT_EQ(f.recorder.sent[0].via, c.expected) << TestPolicyName(c.policy);
        EXPECT_EQ(f.recorder.sent[0].to, kClient) << TestPolicyName(c.policy);
        EXPECT_EQ(std::vector<std::uint8_t>(f.recorder.sent[0].bytes.begin(), f.recorder.sent[0].bytes.begin() + 6),
                  Bytes({0x00, 0x06, 0x00, 0x00, 0x03, 0x30}));
    }
}

TEST(DatagramHandler, DataIsResentABoundedNumberOfTimesPerProbe)
{
    HandlerFixture f;
    f.Receive(SocketRole::Server, kServerTest, kClient);
    const std::uint64_t start = f.now;
    f.Receive(SocketRole::Test, kProbe, kClient);
    // The clock steps from the probe's arrival time, so the send at 2 s falls inside the 2.5 s
    // window and the one at 3 s does not.
    f.AdvanceTo(start + 2500);
    EXPECT_EQ(f.SentOfType(MSG_PEER_DATA), 3u) << "at 0, 1 and 2 s";
    f.AdvanceTo(start + 10000);
    EXPECT_EQ(f.SentOfType(MSG_PEER_DATA), 4u) << "four sends per probe, then silence";

    // The client probes again (its data never arrived): four more at most.
    f.Receive(SocketRole::Test, kProbe, kClient);
    f.AdvanceTo(start + 19000);
    EXPECT_EQ(f.SentOfType(MSG_PEER_DATA), 8u);
    EXPECT_TRUE(f.recorder.records.empty());

    // No ACK: the test ends 20 s after the last probe with one record.
    f.AdvanceTo(start + 30000);
    ASSERT_EQ(f.recorder.records.size(), 1u);
    const TestRecord& r = f.recorder.records[0];
    EXPECT_EQ(r.outcome, TestOutcome::NoAck);
    EXPECT_EQ(r.probes, 2u);
    // dataSent counts the sends of both probes, four each. probes counts the two probe arrivals.
    EXPECT_EQ(r.dataSent, 8u);
    EXPECT_EQ(f.counters.Get(Counter::TestNoAck), 1u);
    // The referral from the first request also expires in this window, but its test has already
    // been recorded, so it adds nothing.
    f.AdvanceTo(start + 60000);
    EXPECT_EQ(f.recorder.records.size(), 1u) << "the referral does not add a second record";
}

TEST(DatagramHandler, AckStopsTheResendsAndWritesOneRecord)
{
    HandlerFixture f;
    const Ipv4Endpoint atTest{kClient.address, 40001}; // the NAT gave the probe another port
    f.Receive(SocketRole::Server, kServerTest, kClient);
    const std::uint64_t start = f.now;
    f.Receive(SocketRole::Test, kProbe, atTest);
    // By 1 s the probe has received its immediate send and the first resend.
    f.AdvanceTo(start + 1000);
    EXPECT_EQ(f.SentOfType(MSG_PEER_DATA), 2u);
    f.Receive(SocketRole::Test, kAck, atTest);
    f.AdvanceTo(start + 40000);
    EXPECT_EQ(f.SentOfType(MSG_PEER_DATA), 2u) << "no data after the ACK";

    ASSERT_EQ(f.recorder.records.size(), 1u);
    const TestRecord& r = f.recorder.records[0];
    EXPECT_EQ(r.outcome, TestOutcome::Acked);
    EXPECT_EQ(r.clientAtServer, kClient);
    EXPECT_EQ(r.clientAtTest, atTest);
    EXPECT_EQ(r.testServer, kTestServer);
    EXPECT_EQ(r.requests, 1u);
    // The request and the probe both arrive at start, and the ACK at start plus 1 s, so the
    // duration is 1000.
    EXPECT_EQ(r.durationMs, 1000u);
    EXPECT_EQ(f.counters.Get(Counter::TestAcked), 1u);

    // A second ACK finds no test.
    f.Receive(SocketRole::Test, kAck, atTest);
    EXPECT_EQ(f.counters.Get(Counter::DroppedNoSession), 1u);
}

TEST(DatagramHandler, AckToTheOtherPortFromANewNatPortStillEndsTheTest)
{
    HandlerSettings s = HandlerFixture::Defaults();
    s.policy = TestPolicy::OtherPort;
    HandlerFixture f(s);
    f.Receive(SocketRole::Server, kServerTest, kClient);
    f.Receive(SocketRole::Test, kProbe, kClient);
    // The ACK arrives on the other test socket from a third source port of the same address, and
    // it still matches the running test.
    f.Receive(SocketRole::TestOther, kAck, Ipv4Endpoint{kClient.address, 50123});
    ASSERT_EQ(f.recorder.records.size(), 1u);
    EXPECT_EQ(f.recorder.records[0].outcome, TestOutcome::Acked);
    EXPECT_EQ(f.recorder.records[0].policy, TestPolicy::OtherPort);
}

TEST(DatagramHandler, ReferralWithoutProbeEndsAsNoProbe)
{
    HandlerFixture f;
    // Three requests arrive 5 s apart with no probe. They count on one referral, so the single
    // record shows three requests.
    for (int i = 0; i < 3; ++i) {
        f.Receive(SocketRole::Server, kServerTest, kClient);
        f.AdvanceTo(f.now + 5000);
    }
    f.AdvanceTo(f.now + 30000);
    ASSERT_EQ(f.recorder.records.size(), 1u);
    EXPECT_EQ(f.recorder.records[0].outcome, TestOutcome::NoProbe);
    EXPECT_EQ(f.recorder.records[0].requests, 3u);
    EXPECT_EQ(f.counters.Get(Counter::TestNoProbe), 1u);
}

TEST(DatagramHandler, FloodFromOneSourceStaysWithinItsBudget)
{
    HandlerSettings s = HandlerFixture::Defaults();
    s.ratePerSecond = 20;
    s.burst = 60;
    HandlerFixture f(s);
    const std::uint64_t start = f.now;
    // 1000 requests a second for 10 s, all naming the same (victim's) source.
    for (int ms = 0; ms < 10000; ms += 10) {
        f.AdvanceTo(start + ms);
        for (int i = 0; i < 10; ++i)
            f.Receive(SocketRole::Server, kServerTest, kClient);
    }
    const std::size_t replies = f.recorder.sent.size();
    // A burst of 60 plus 20 per second over 10 s allows at most 260 replies. The lower bound of
    // 250 leaves slack for how refills land on the 10 ms steps.
    EXPECT_LE(replies, 60u + 200u);
    EXPECT_GE(replies, 60u + 190u);
    // The flood sends 10000 requests in all, and every one that is not answered must be counted as
    // rate-limited.
    EXPECT_EQ(f.counters.Get(Counter::DroppedRateLimited), 10000u - replies);
    // Bytes on the wire (IPv4 + UDP headers included) toward the victim.
    const double bytesPerSecond = (replies - 60.0) * (13 + 28) / 10.0;
    EXPECT_LT(bytesPerSecond, 1000.0);
}

TEST(DatagramHandler, DataResendsShareTheSourceBudget)
{
    HandlerSettings s = HandlerFixture::Defaults();
    s.ratePerSecond = 1;
    s.burst = 2;
    HandlerFixture f(s);
    f.Receive(SocketRole::Server, kServerTest, kClient); // token 1
    f.Receive(SocketRole::Test, kProbe, kClient);        // token 2 pays the first data
    // At half a second only half a token has refilled, so no resend can be paid for yet. Only the
    // data sent on the probe has gone out.
    f.AdvanceTo(f.now + 500);
    EXPECT_EQ(f.SentOfType(MSG_PEER_DATA), 1u);
    // The resend due at 1 s finds exactly the one token refilled by then. Nothing is skipped, and
    // a second data datagram goes out.
    f.AdvanceTo(f.now + 1000);
    EXPECT_EQ(f.counters.Get(Counter::DataSkippedRateLimited), 0u);
    EXPECT_EQ(f.SentOfType(MSG_PEER_DATA), 2u) << "one token refilled after a second";
}

TEST(DatagramHandler, ManyDistinctSourcesKeepTablesBounded)
{
    HandlerSettings s = HandlerFixture::Defaults();
    s.maxSources = 256;
    s.maxReferrals = 256;
    s.maxTests = 64;
    HandlerFixture f(s);
    // Each of 5000 distinct addresses sends a request and a probe. Past 256 sources, 256 referrals
    // and 64 tests, every new address evicts one entry from each table.
    for (std::uint32_t i = 1; i <= 5000; ++i) {
        const Ipv4Endpoint from{0x0A000000 + i, 2350};
        f.Receive(SocketRole::Server, kServerTest, from);
        f.Receive(SocketRole::Test, kProbe, from);
    }
    EXPECT_EQ(f.counters.Get(Counter::SentReplyAvailable), 5000u) << "eviction never refuses a new source";
    EXPECT_EQ(f.counters.Get(Counter::EvictedSource), 5000u - 256u);
    EXPECT_EQ(f.counters.Get(Counter::EvictedReferral), 5000u - 256u);
    EXPECT_EQ(f.counters.Get(Counter::EvictedTest), 5000u - 64u);
}
