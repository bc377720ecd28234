#pragma once

// The one record written per test, for support and operators.

#include "Ipv4Endpoint.h"
#include "TestPolicy.h"

#include <cstddef>
#include <cstdint>

enum class TestOutcome {
    Acked,       // the client acknowledged the test server's data: GO
    NoAck,       // data sent (or not allowed), no acknowledgement before the time limit
    NoProbe,     // referred to this process's test server, whose probe never came
    Unavailable, // the reply said no test server is available: MAYBE
    Referred,    // referred to a test server in another process (outcome known there)
};

const char* TestOutcomeName(TestOutcome outcome);

struct TestRecord {
    Ipv4Endpoint clientAtServer; // as the server role saw it; zero when unknown here
    Ipv4Endpoint clientAtTest;   // as the test server saw it; zero when no probe came here
    Ipv4Endpoint testServer;     // the test server named in the reply; zero when unknown
    bool hasPolicy = false;
    TestPolicy policy = TestPolicy::SamePort;
    TestOutcome outcome = TestOutcome::NoAck;
    std::uint32_t requests = 0; // MSG_SERVER_TEST seen
    std::uint32_t probes = 0;   // MSG_PEER_PROBE seen
    std::uint32_t dataSent = 0; // MSG_PEER_DATA sent
    std::uint64_t durationMs = 0;
};

class TestRecordSink {
public:
    virtual void OnTestRecord(const TestRecord& record) = 0;

protected:
    ~TestRecordSink() = default;
};

// One logfmt line without time stamp or newline, e.g.
// event=test outcome=ack policy=same-port client_at_server=203.0.113.5:2350
// client_at_test=203.0.113.5:2350 nat_port_changed=no ...
// Returns the length written (truncated to size - 1, always terminated).
std::size_t FormatTestRecord(const TestRecord& record, char* out, std::size_t size);
