// TestRun::OnSocketNotify (and the timers) fed a script of datagrams, read
// errors, notifications and time steps decoded from the input. Whatever
// arrives, the run must not crash, read out of bounds, show more than one
// verdict per test, or send to anyone but the parties the rules allow.

#include "RunHarness.h"

#include <cstdio>
#include <cstdlib>

namespace {

class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Done() const { return m_pos >= m_size; }
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::vector<std::uint8_t> Bytes(std::size_t count)
    {
        count = std::min(count, m_size - m_pos);
        std::vector<std::uint8_t> bytes(m_data + m_pos, m_data + m_pos + count);
        m_pos += count;
        return bytes;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

void CheckAt(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "invariant of line %d broken\n", line);
        std::abort();
    }
}
#define Check(condition) CheckAt((condition), __LINE__)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Script script(data, size);
    RunHarness h;
    h.Start();
    std::size_t verdictsAtStart = 0;
    std::vector<Ipv4Endpoint> allowed = {RunHarness::kServer};
    const Ipv4Endpoint senders[] = {RunHarness::kServer, RunHarness::kTestServer, RunHarness::kOtherTestServer,
                                    Ipv4Endpoint{0x0A000001u, 53}, Ipv4Endpoint{RunHarness::kServer.address, 81}};

    for (int steps = 0; steps < 256 && !script.Done(); ++steps) {
        const std::uint8_t op = script.Byte();
        switch (op % 8) {
        case 0: { // a datagram with a header that the script picks
            const Ipv4Endpoint from = senders[script.Byte() % 5];
            const std::size_t length = script.Byte() | (std::size_t(script.Byte() & 0x07) << 8);
            std::vector<std::uint8_t> bytes = script.Bytes(length);
            h.Deliver(bytes, from);
            allowed.push_back(from);
            break;
        }
        case 1: { // a well-formed message of one of the received kinds
            const Ipv4Endpoint from = senders[script.Byte() % 5];
            if (script.Byte() & 1) {
                const bool available = script.Byte() & 1;
                const Ipv4Endpoint named = senders[script.Byte() % 5];
                h.Deliver(BuildServerReply(ServerReply{available, named}), from);
                allowed.push_back(named);
            } else {
                h.Deliver(BuildPeerData(), from);
            }
            allowed.push_back(from);
            break;
        }
        case 2: // a read error
            h.DeliverError(script.Byte() & 1 ? kErrorConnectionReset : 10000 + script.Byte());
            break;
        case 3: { // an oversized datagram
            h.Deliver(std::vector<std::uint8_t>(1025 + script.Byte(), script.Byte()), senders[script.Byte() % 5]);
            break;
        }
        case 4: // any notification word
            h.Notify(h.run.GetSocket(), std::uint32_t(script.Byte()) | (std::uint32_t(script.Byte()) << 16));
            break;
        case 5:
            h.Advance(std::int64_t(script.Byte()) * 100);
            break;
        case 6: // a notification for whatever socket number
            h.Notify(SocketHandle(script.Byte()) + 90, FD_READ);
            break;
        case 7: // a new test
            verdictsAtStart = h.verdicts.size();
            h.Start(script.Byte() & 1 ? TEST_STATE_RUNNING : TEST_STATE_RUNNING_AGAIN);
            break;
        }
        Check(h.run.GetState() >= TEST_STATE_IDLE && h.run.GetState() <= TEST_STATE_ABORTED);
        Check(h.verdicts.size() - verdictsAtStart <= 1);
        Check(h.sockets.OpenSocketCount() <= 1);
    }
    for (const auto& sent : h.sockets.sent) {
        bool known = false;
        for (const auto& endpoint : allowed)
            known = known || endpoint == sent.to || endpoint.address == sent.to.address;
        if (!known)
            std::fprintf(stderr, "sent to %s\n", FormatEndpoint(sent.to).c_str());
        Check(known);
    }
    h.run.OnClose();
    Check(h.sockets.startups == h.sockets.cleanups);
    Check(h.sockets.OpenSocketCount() == 0);
    return 0;
}
