#include "FakeSocketLayer.h"

#include "TestMessages.h"

#include <algorithm>

bool FakeSocketLayer::Startup()
{
    calls.push_back("Startup");
    // The call is still logged when startup is forced to fail, but `startups` only counts
    // successes.
    if (failStartup)
        return false;
    ++startups;
    return true;
}

void FakeSocketLayer::Cleanup()
{
    calls.push_back("Cleanup");
    ++cleanups;
}

SocketHandle FakeSocketLayer::OpenUdp()
{
    if (failOpen) {
        calls.push_back("OpenUdp failed");
        m_lastError = 10024;
        return kInvalidSocket;
    }
    // Handles come from a counter that only increases, so a closed handle is never handed out
    // again.
    const SocketHandle socket = m_next++;
    sockets[socket] = SocketRecord{};
    calls.push_back("OpenUdp(" + std::to_string(socket) + ")");
    return socket;
}

bool FakeSocketLayer::Bind(SocketHandle socket, std::uint16_t localPort)
{
    calls.push_back("Bind(" + std::to_string(socket) + ")");
    // Only other sockets that are open and bound block the port. If socket 1 is bound to 5000,
    // Bind(2, 5000) fails, but it succeeds after Close(1).
    const bool inUse = std::any_of(sockets.begin(), sockets.end(), [&](const auto& entry) {
        return entry.first != socket && entry.second.open && entry.second.bound && entry.second.port == localPort;
    });
    if (failBind || inUse) {
        m_lastError = kErrorAddressInUse;
        return false;
    }
    sockets[socket].bound = true;
    sockets[socket].port = localPort;
    return true;
}

int FakeSocketLayer::SendTo(SocketHandle socket, std::span<const std::uint8_t> data, const Ipv4Endpoint& to)
{
    // The timestamp is 0 when no clock is attached.
    Sent record{socket, std::vector<std::uint8_t>(data.begin(), data.end()), to, clockMs ? *clockMs : 0};
    const std::size_t index = sent.size();
    // The send is logged before the open check, so sends on closed or unknown handles still appear
    // in `sent` and in SentOfType.
    sent.push_back(record);
    if (!IsOpen(socket)) {
        m_lastError = kErrorNotSocket;
        return kSocketError;
    }
    if (sendResult) {
        // The hook receives the send's position in `sent` and may return no value to fall through
        // to the normal full-length result.
        if (const auto result = sendResult(index, record)) {
            if (*result == kSocketError)
                m_lastError = sendError;
            return *result;
        }
    }
    return static_cast<int>(data.size());
}

int FakeSocketLayer::ReceiveFrom(SocketHandle socket, std::span<std::uint8_t> buffer, Ipv4Endpoint& from)
{
    // This counts every attempt, failed ones included.
    ++receives;
    auto it = sockets.find(socket);
    if (it == sockets.end() || !it->second.open) {
        m_lastError = kErrorNotSocket;
        return kSocketError;
    }
    if (it->second.queue.empty()) {
        m_lastError = kErrorWouldBlock;
        return kSocketError;
    }
    Incoming incoming = std::move(it->second.queue.front());
    it->second.queue.pop_front();
    // `from` is filled and the entry consumed even when the entry carries an error, so a scripted
    // error is reported exactly once.
    from = incoming.from;
    if (incoming.error != 0) {
        m_lastError = incoming.error;
        return kSocketError;
    }
    const std::size_t count = std::min(incoming.bytes.size(), buffer.size());
    std::copy_n(incoming.bytes.begin(), count, buffer.begin());
    // As Winsock: the part that fits is delivered, the read still fails.
    if (incoming.bytes.size() > buffer.size()) {
        m_lastError = kErrorMessageTooLong;
        return kSocketError;
    }
    return static_cast<int>(count);
}

void FakeSocketLayer::Close(SocketHandle socket)
{
    calls.push_back("Close(" + std::to_string(socket) + ")");
    auto it = sockets.find(socket);
    if (it != sockets.end()) {
        // The record is kept so IsOpen and OpenSocketCount still know the handle and report it as
        // closed.
        it->second.open = false;
        it->second.notifying = false;
    }
}

bool FakeSocketLayer::LocalAddressText(std::string& text)
{
    if (!haveLocalAddress)
        return false;
    text = localAddress;
    return true;
}

bool FakeSocketLayer::StartReadNotify(SocketHandle socket, NotifyTarget target)
{
    calls.push_back("StartReadNotify(" + std::to_string(socket) + ")");
    if (failNotify) {
        m_lastError = 10022;
        return false;
    }
    sockets[socket].notifying = true;
    sockets[socket].target = target;
    return true;
}

void FakeSocketLayer::StopReadNotify(SocketHandle socket, NotifyTarget)
{
    calls.push_back("StopReadNotify(" + std::to_string(socket) + ")");
    auto it = sockets.find(socket);
    if (it != sockets.end())
        it->second.notifying = false;
}

void FakeSocketLayer::Queue(SocketHandle socket, Incoming incoming)
{
    // Nothing arrives on a socket that was never opened.
    auto it = sockets.find(socket);
    if (it != sockets.end())
        it->second.queue.push_back(std::move(incoming));
}

bool FakeSocketLayer::IsOpen(SocketHandle socket) const
{
    const auto it = sockets.find(socket);
    return it != sockets.end() && it->second.open;
}

bool FakeSocketLayer::IsNotifying(SocketHandle socket) const
{
    const auto it = sockets.find(socket);
    // A closed socket never reports as notifying, even if its flag were set.
    return it != sockets.end() && it->second.open && it->second.notifying;
}

int FakeSocketLayer::OpenSocketCount() const
{
    return static_cast<int>(
        std::count_if(sockets.begin(), sockets.end(), [](const auto& entry) { return entry.second.open; }));
}

std::vector<FakeSocketLayer::Sent> FakeSocketLayer::SentOfType(std::uint32_t type) const
{
    std::vector<Sent> result;
    // This filters by the type read from each payload and keeps the order in which the sends were
    // made.
    for (const Sent& s : sent)
        if (ReadMessageType(s.bytes) == type)
            result.push_back(s);
    return result;
}
