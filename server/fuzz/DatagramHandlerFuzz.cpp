// libFuzzer target for the datagram handler. The input is a script of
// datagrams: per step one byte picks the port (server, test, other), one the
// sender out of eight, one the time to advance (x 50 ms), one the length,
// then that many bytes. Besides crashes and sanitizer reports it checks the
// handler's promises: answers go only to a sender that sent something, are
// well-formed replies or data, and never outnumber the source budget.

#include "DatagramHandler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::uint32_t kRate = 5;
constexpr std::uint32_t kBurst = 8;

class Checker : public OutboxSink, public TestRecordSink {
public:
    void Send(std::span<const OutDatagram> datagrams) override
    {
        for (const OutDatagram& d : datagrams) {
            bool known = false;
            for (const Ipv4Endpoint& s : senders)
                known = known || s.address == d.to.address;
            if (!known)
                std::abort(); // an answer to an address that never sent anything
            const auto type = ReadMessageType(ByteView(d.bytes.data(), d.length));
            const bool reply = type == MSG_SERVER_REPLY && d.length == kServerReplySize;
            const bool data = type == MSG_PEER_DATA && d.length == kPeerDataSize;
            if (!reply && !data)
                std::abort();
            ++sent;
        }
    }
    void OnTestRecord(const TestRecord&) override { ++records; }

    std::vector<Ipv4Endpoint> senders;
    std::size_t sent = 0;
    std::size_t records = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Ipv4Endpoint kSenders[8] = {
        {0x0A000001, 2350}, {0x0A000001, 2351}, {0x0A000002, 2350}, {0xC0A80001, 40000},
        {0, 2350},          {0x0A000003, 0},    {0xFFFFFFFF, 1},    {0xE0000001, 5},
    };
    HandlerSettings settings;
    settings.serverRole = (size > 0 && (data[0] & 1)) || size == 0;
    settings.testRole = size > 0 && (data[0] & 2);
    settings.requireReferral = settings.serverRole && settings.testRole && (size > 0 && (data[0] & 4));
    settings.policy = size > 0 && (data[0] & 8) ? TestPolicy::OtherPort : TestPolicy::SamePort;
    settings.ratePerSecond = kRate;
    settings.burst = kBurst;
    settings.maxSources = 16;
    settings.maxReferrals = 16;
    settings.maxTests = 16;
    ReplyTarget target;
    target.Set({size > 1 && (data[1] & 1), Ipv4Endpoint{0x0A0000FE, 3479}});
    ServerCounters counters;
    Checker checker;
    DatagramHandler handler(settings, target, counters, checker);
    Outbox out(checker);

    std::uint64_t now = 1000;
    const std::uint64_t start = now;
    std::size_t pos = size > 2 ? 2 : size;
    while (pos + 4 <= size) {
        const auto role = static_cast<SocketRole>(data[pos] % 3);
        const Ipv4Endpoint from = kSenders[data[pos + 1] % 8];
        now += std::uint64_t{data[pos + 2]} * 50;
        const std::size_t length = std::min<std::size_t>(data[pos + 3], size - pos - 4);
        pos += 4;
        handler.Tick(now, out);
        checker.senders.push_back(from);
        handler.Handle(role, ByteView(data + pos, length), length, from, now, out);
        pos += length;
    }
    now += 60000;
    handler.Tick(now, out);
    out.Flush();

    // Eight senders over seven addresses share one bucket per address.
    const std::uint64_t seconds = (now - start) / 1000 + 1;
    if (checker.sent > 7 * (kBurst + kRate * seconds))
        std::abort();
    return 0;
}
