/*
 * Reads a thirteen-byte server reply and checks its availability flag, test server address and
 * port. The same bytes cut to twelve are rejected as too short.
 */
#include "TestMessages.h"

#include <gtest/gtest.h>

TEST(TestMessages, ServerReplyFieldsAreReadByteForByte)
{
    const std::uint8_t bytes[] = {0x00, 0x0D, 0x10, 0x00, 0x13, 0x00, 0x80, 0x0A, 0x00, 0x00, 0x01, 0x1F, 0x90};
    const auto reply = ReadServerReply(bytes);
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->available);
    EXPECT_EQ(reply->testServer.address, 0x0A000001u);
    EXPECT_EQ(reply->testServer.port, 8080);
    EXPECT_FALSE(ReadServerReply(ByteView(bytes, 12)).has_value());
}
