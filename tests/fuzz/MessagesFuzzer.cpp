// The readers of received datagrams over arbitrary bytes: never a read past
// the bytes given, and fields only when enough bytes arrived.

#include "TestMessages.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the input's size, so ASan sees any read beyond it.
    std::uint8_t* bytes = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = data[i];
    const ByteView datagram(bytes, size);

    const auto type = ReadMessageType(datagram);
    if (type.has_value() != (size >= kHeaderSize))
        std::abort();
    const auto reply = ReadServerReply(datagram);
    if (reply.has_value() != (size >= kServerReplySize))
        std::abort();
    if (reply && reply->available != (bytes[6] != 0))
        std::abort();
    (void)ReadMessageLength(datagram);
    if (HasPeerProbePattern(datagram) && size < kPeerProbeSize)
        std::abort();
    std::free(bytes);
    return 0;
}
