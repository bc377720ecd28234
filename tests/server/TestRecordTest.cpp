/*
 * Tests FormatTestRecord, which writes a TestRecord as one line of space-separated key=value
 * fields into a caller's buffer and returns the length written.
 */
#include "TestRecord.h"

#include <gtest/gtest.h>

TEST(TestRecord, FormatsBothViewsOfTheClientAndThePortChange)
{
    TestRecord r;
    r.clientAtServer = {0xCB007105, 2350};
    r.clientAtTest = {0xCB007105, 40001};
    r.testServer = {0xC6336401, 3479};
    r.hasPolicy = true;
    r.policy = TestPolicy::OtherPort;
    r.outcome = TestOutcome::Acked;
    r.requests = 1;
    r.probes = 2;
    r.dataSent = 3;
    r.durationMs = 3012;
    char line[512];
    // nat_port_changed comes from comparing the client's port seen by the server, 2350, with the
    // one seen by the test socket, 40001.
    const std::size_t n = FormatTestRecord(r, line, sizeof line);
    EXPECT_EQ(std::string(line, n),
              "event=test outcome=ack policy=other-port client_at_server=203.0.113.5:2350 "
              "client_at_test=203.0.113.5:40001 nat_port_changed=yes test_server=198.51.100.1:3479 requests=1 "
              "probes=2 data_sent=3 duration_ms=3012");
}

TEST(TestRecord, UnknownViewsShowAsDash)
{
    TestRecord r;
    r.clientAtServer = {0x0A000001, 2350};
    r.outcome = TestOutcome::Unavailable;
    char line[512];
    // Endpoints left unset and a record with no policy print as a dash. With no test-side view,
    // the port comparison reads unknown.
    FormatTestRecord(r, line, sizeof line);
    const std::string text = line;
    EXPECT_NE(text.find("outcome=unavailable policy=- "), std::string::npos) << text;
    EXPECT_NE(text.find("client_at_test=- nat_port_changed=unknown test_server=-"), std::string::npos) << text;
}

TEST(TestRecord, TruncatesToTheBuffer)
{
    TestRecord r;
    char line[16];
    // A 16-byte buffer holds 15 characters plus the terminator, and the return value is the
    // truncated length rather than the full one.
    EXPECT_EQ(FormatTestRecord(r, line, sizeof line), 15u);
    EXPECT_EQ(std::string(line), "event=test outc");
}
