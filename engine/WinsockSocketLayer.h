#pragma once

// The socket seam over Windows Sockets 2.2: readiness is posted to the
// owner's window as WM_SOCKET_NOTIFY by WSAAsyncSelect.

#include "SocketLayer.h"

class WinsockSocketLayer final : public SocketLayer {
public:
    bool Startup() override;
    void Cleanup() override;
    SocketHandle OpenUdp() override;
    bool Bind(SocketHandle socket, std::uint16_t localPort) override;
    int SendTo(SocketHandle socket, std::span<const std::uint8_t> data, const Ipv4Endpoint& to) override;
    int ReceiveFrom(SocketHandle socket, std::span<std::uint8_t> buffer, Ipv4Endpoint& from) override;
    int LastError() override { return m_lastError; }
    void Close(SocketHandle socket) override;
    bool LocalAddressText(std::string& text) override;
    bool StartReadNotify(SocketHandle socket, NotifyTarget target) override;
    void StopReadNotify(SocketHandle socket, NotifyTarget target) override;

private:
    int m_lastError = 0;
};
